#include "ui/info/about_window.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "ui/widgets/interface_pictures.h"
#include "ui/widgets/window_font.h"

namespace gr {
namespace {

QPlainTextEdit* makeNotice(QWidget* parent, const QString& text) {
    auto* memo = new QPlainTextEdit(text, parent);
    memo->setGeometry(5, 130, 224, 239);
    memo->setReadOnly(true);
    // Nothing to type, select or place a cursor in: the notice is only read.
    memo->setTextInteractionFlags(Qt::NoTextInteraction);
    memo->viewport()->setCursor(Qt::ArrowCursor);
    memo->setFocusPolicy(Qt::NoFocus);
    memo->setFrameStyle(QFrame::NoFrame);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setStyleSheet(QStringLiteral("QPlainTextEdit { color: grey; background: white; }"));
    QFont small = memo->font();
    small.setPixelSize(11);
    memo->setFont(small);
    return memo;
}

// The banner as the window shows it: the interface picture with the notice written between its two
// logos (from 250 to 985 units), grey on white, centred on its height, in the windows' face; a notice
// too long for the room is set smaller.
QPixmap bannerWithNotice(const QString& notice) {
    QPixmap banner = interfacePixmap(QStringLiteral("banner.png"));
    constexpr qreal left = 250, right = 985;
    QFont font = windowFont();
    int size = 14;
    for (; size > 8; --size) {
        font.setPixelSize(size);
        if (QFontMetricsF(font).horizontalAdvance(notice) <= right - left) break;
    }
    const QFontMetricsF metrics(font);
    QPainter painter(&banner);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(QColor(110, 114, 118));
    const qreal x = left + std::max(0.0, (right - left - metrics.horizontalAdvance(notice)) / 2);
    painter.drawText(QPointF(x, 37.5 + metrics.capHeight() / 2), notice);
    return banner;
}

TClickLabel* makeHeading(QWidget* parent, const QString& text, int left) {
    auto* label = new TClickLabel(parent);
    QFont small = label->font();
    small.setPixelSize(11);
    label->setFont(small);
    label->setText(text);
    label->move(left, 111);
    label->adjustSize();
    label->setCursor(Qt::PointingHandCursor);
    label->setStyleSheet(QStringLiteral("color: maroon"));
    return label;
}

}  // namespace

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TForm3"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowModality(Qt::ApplicationModal);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setFixedSize(kClientWidth, kExpandedHeight);

    Image1 = new TPictureButton(QStringLiteral("banner.png"), this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->move(0, 0);

    Label1 = new TClickLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(40, 75, 361, 16);
    QFont link(QStringLiteral("Arial"));
    link.setPixelSize(15);
    link.setItalic(true);
    Label1->setFont(link);
    Label1->setStyleSheet(QStringLiteral("color: rgb(50, 50, 50)"));
    Label1->setCursor(Qt::PointingHandCursor);
    Label1->setText(productWebSiteName());

    Label2 = makeHeading(this, caption(Language::English, "TForm3.Label2"), 15);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = makeHeading(this, caption(Language::French, "TForm3.Label3"), 35);
    Label3->setObjectName(QStringLiteral("Label3"));
    Memo1 = makeNotice(this, caption(Language::English, "TForm3.Notice"));
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo2 = makeNotice(this, caption(Language::French, "TForm3.Notice"));
    Memo2->setObjectName(QStringLiteral("Memo2"));

    Timer1 = new TIntervalTimer(this);
    connect(Timer1, &TIntervalTimer::timeout, this, &TForm3::Timer1Timer);
    connect(Image1, &TPictureButton::clicked, this, &TForm3::Image1Click);
    connect(Label1, &TClickLabel::clicked, this, &TForm3::Label1Click);
    connect(Label2, &TClickLabel::clicked, this, &TForm3::Label3Click);
    connect(Label3, &TClickLabel::clicked, this, &TForm3::Label3Click);
    retranslate(Language::English);
}

void TForm3::retranslate(Language language) {
    language_ = language;
    const bool french = language == Language::French;
    setWindowTitle(caption(language, "TForm3.Caption"));
    Image1->setPicture(bannerWithNotice(caption(language, "TForm3.Banner")));
    QString hint = caption(language, "TForm3.Label1.Hint");
    if (french) hint += productWebSiteName();
    Label1->setToolTip(hint);
    Image1->setToolTip(hint);
    Label2->setVisible(!french);
    Label3->setVisible(french);
    Memo1->setVisible(!french);
    Memo2->setVisible(french);
}

void TForm3::showWithBanner() {
    Timer1->setInterval(200);
    // In the middle of the desktop, whatever the main window's place.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->availableGeometry();
        move(desktop.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
}

void TForm3::Timer1Timer() {
    Timer1->setInterval(isVisible() ? 10 : 0);
    if (Image1->x() >= -999) {
        Image1->move(Image1->x() - 1, 0);
        return;
    }
    // The end of the run: a short look at the last picture, back to the start, a second's rest.
    Timer1->setInterval(1000);
    QTimer::singleShot(100, this, [this] { Image1->move(0, 0); });
}

void TForm3::Label3Click() {
    setFixedSize(kClientWidth, height() >= 300 ? kCollapsedHeight : kExpandedHeight);
}

void TForm3::openProductPage() {
    const QString address = productWebAddress();
    if (QDesktopServices::openUrl(QUrl(address))) {
        close();
        return;
    }
    // Nothing took the address (no browser installed): say so, naming it, and leave the window open
    // with the address in its link. Window-modal, without a loop of its own.
    auto* box = new QMessageBox(QMessageBox::Information, windowTitle(),
                                caption(language_, "Message.NoBrowser").arg(address), QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("BrowserMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void TForm3::Image1Click() {
    openProductPage();
}

void TForm3::Label1Click() {
    openProductPage();
}

void TForm3::closeEvent(QCloseEvent* event) {
    Timer1->setInterval(0);
    QDialog::closeEvent(event);
}

void TForm3::hideEvent(QHideEvent* event) {
    // Escape hides a dialog without a close event; the banner stops all the same.
    Timer1->setInterval(0);
    QDialog::hideEvent(event);
}

}  // namespace gr
