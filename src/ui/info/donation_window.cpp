/*
 * Builds the donation window with its language-bound controls in two sets, English and French,
 * laid over each other so that one set shows at a time. The window title carries the language:
 * retranslate writes it and FormShow reads it back to choose the set, so the title has to be in
 * place before the window shows. A click on either Donate picture passes that picture's language
 * and amount list to donate, which checks the account settings, builds the address and hands it to
 * the browser. Problems found on the way are told through say, and the window stays open.
 */
#include "ui/info/donation_window.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include "ui/info/donation_address.h"

namespace gr {
namespace {

// Both invitations get this same rectangle, so FormShow has to hide one of them. The parent owns
// the memo.
QPlainTextEdit* makeInvitation(QWidget* parent, const QString& text) {
    auto* memo = new QPlainTextEdit(text, parent);
    memo->setGeometry(8, 8, 466, 201);
    memo->setReadOnly(true);
    // Read only, and no text cursor whether clicked or not.
    memo->setTextInteractionFlags(Qt::NoTextInteraction);
    // The viewport is the widget under the mouse in a scroll area, so the arrow is set there and
    // not on the memo.
    memo->viewport()->setCursor(Qt::ArrowCursor);
    memo->setFocusPolicy(Qt::NoFocus);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setStyleSheet(QStringLiteral("QPlainTextEdit { background: rgb(238, 238, 238); }"));
    return memo;
}

// The row number doubles as the entry number given to donationAddress, so the captions must stay
// in the order of the amounts they name.
QListWidget* makeAmountList(QWidget* parent, Language language) {
    auto* list = new QListWidget(parent);
    list->setGeometry(8, 235, 288, 96);
    // Rows 0 to 6 take the captions TForm8.Amount0 to TForm8.Amount6.
    for (int i = 0; i < kDonationAmountCount; ++i)
        list->addItem(caption(language, QStringLiteral("TForm8.Amount%1").arg(i).toLatin1().constData()));
    return list;
}

}  // namespace

TForm8::TForm8(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TForm8"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(482, 341);
    QFont small = font();
    small.setPointSize(8);
    setFont(small);

    Client = new TTiledBackground(QStringLiteral("background.png"), QColor(229, 229, 229), this);
    Client->setGeometry(0, 0, 482, 341);
    Memo1 = makeInvitation(Client, caption(Language::English, "TForm8.Invitation"));
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo2 = makeInvitation(Client, caption(Language::French, "TForm8.Invitation"));
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Label1 = new QLabel(Client);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(8, 216);
    ListBox2 = makeAmountList(Client, Language::English);
    ListBox2->setObjectName(QStringLiteral("ListBox2"));
    ListBox1 = makeAmountList(Client, Language::French);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    Image1 = new TPictureButton(QStringLiteral("donate_en.png"), Client);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->move(326, 263);
    Image2 = new TPictureButton(QStringLiteral("donate_fr.png"), Client);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->move(326, 263);
    Button1 = new QPushButton(Client);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(352, 303, 66, 19);

    // FormCreate: the second entry of both lists; the selections then persist between showings.
    ListBox2->setCurrentRow(1);
    ListBox1->setCurrentRow(1);

    connect(Image1, &TPictureButton::clicked, this, &TForm8::Image1Click);
    connect(Image2, &TPictureButton::clicked, this, &TForm8::Image2Click);
    connect(Button1, &QPushButton::clicked, this, &TForm8::Button1Click);
    // The title must be set first, since FormShow compares it; together the two calls leave one
    // set visible before the first showing.
    retranslate(Language::English);
    FormShow();
}

// Changes only the texts both languages share a control for; the paired controls are switched by
// the next FormShow.
void TForm8::retranslate(Language language) {
    setWindowTitle(caption(language, "TForm8.Caption"));
    Label1->setText(caption(language, "TForm8.Label1"));
    Label1->adjustSize();
    Button1->setText(caption(language, "TForm8.Button1"));
}

// The corner is the owner's centre less half this window's size: a centre at (960, 540) gives 960
// - 241 = 719 and 540 - 170 = 370.
void TForm8::showDonation() {
    // Centred over the main window.
    if (QWidget* owner = parentWidget())
        move(owner->frameGeometry().center() - QPoint(width() / 2, height() / 2));
    show();
    raise();
    activateWindow();
}

// The set is chosen before the base class handles the event, at each showing, so a language change
// made while the window was hidden is picked up.
void TForm8::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TForm8::FormShow() {
    // The caption tells the language: the English set for the English caption, the French otherwise.
    shownLanguage_ =
        windowTitle() == caption(Language::English, "TForm8.Caption") ? Language::English : Language::French;
    const bool english = shownLanguage_ == Language::English;
    Memo1->setVisible(english);
    Image1->setVisible(english);
    ListBox2->setVisible(english);
    Memo2->setVisible(!english);
    Image2->setVisible(!english);
    ListBox1->setVisible(!english);
}

void TForm8::Image1Click() {
    donate(Language::English, ListBox2);
}

void TForm8::Image2Click() {
    donate(Language::French, ListBox1);
}

void TForm8::Button1Click() {
    close();
}

void TForm8::donate(Language language, const QListWidget* list) {
    const DonationAccount account = donationAccount();
    if (account.recipient.isEmpty()) {
        say(caption(language, "TForm8.RecipientNotSet").arg(donationSettingsFile()));
        return;
    }
    // The host comes from a settings file: only a plain host name may stand before the path.
    QUrl host;
    // This URL serves only to test the host; the address opened below is built from the account
    // itself.
    host.setScheme(QStringLiteral("https"));
    host.setHost(account.serviceHost, QUrl::StrictMode);
    if (account.serviceHost.isEmpty() || !host.isValid() || host.host().isEmpty() ||
        host.host().contains(QLatin1Char('/'))) {
        say(caption(language, "TForm8.ServiceHostInvalid").arg(account.serviceHost));
        return;
    }
    // With no row selected currentRow is -1, which donationAddress takes as the language's default
    // amount.
    const QString address = donationAddress(language, list->currentRow(), account);
    // The address is already percent-encoded, so it is parsed as encoded bytes and not encoded a
    // second time.
    if (!QDesktopServices::openUrl(QUrl::fromEncoded(address.toLatin1(), QUrl::StrictMode)))
        say(caption(language, "Message.NoBrowser").arg(address));
}

// The box lives on the heap because open returns at once; it deletes itself when closed.
void TForm8::say(const QString& message) {
    // Window-modal and without a loop of its own: the donation window stays as it was.
    auto* box = new QMessageBox(QMessageBox::Information, windowTitle(), message, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("DonationMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

}  // namespace gr
