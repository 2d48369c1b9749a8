/*
 * Turns one edit in a pixel field, a percent field or a scroll bar into matching values in the
 * others, and passes the final width and height to the session. Key releases arrive through
 * eventFilter, bar moves through valueChanged; both settle their own side's three controls first,
 * then call Synchronize, which carries the change across while the ratio box is checked. The sizes
 * live only in the controls, and the photo's sides are asked of the session when needed.
 * FormActivate has to run before the window is used, because it sets the bars' maxima and the
 * starting values.
 */
#include "ui/resize/resize_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSignalBlocker>
#include <algorithm>

#include "engine/pipelines/source_commands.h"
#include "ui/session/drawing_session.h"
#include "ui/widgets/number_text.h"
#include "ui/widgets/tiled_background.h"
#include "ui/widgets/window_font.h"
#include "ui/widgets/window_stack.h"

namespace gr {

namespace {

constexpr int kLargestFactor = 3;  // the new size runs up to three times the photo's
constexpr int kLargestPercent = 300;

QString number(long long value) {
    return QString::number(value);
}

// The window's own moves of a bar are no change of the user's: they report nothing.
void setBar(QScrollBar* bar, long long value) {
    const QSignalBlocker quiet(bar);
    // Clamped before the cast, so a value too large for an int cannot wrap. On a range of 1 to
    // 2400, 0 becomes 1 and 5000 becomes 2400.
    bar->setValue(static_cast<int>(std::clamp<long long>(value, bar->minimum(), bar->maximum())));
}

}  // namespace

TForm10::TForm10(TDrawingSession& session, QWidget* parent)
    : QDialog(parent, Qt::Dialog | fixedSizeWindowFlags()), session_(session) {
    setObjectName(QStringLiteral("TForm10"));
    setModal(true);
    setFont(windowFont());
    setWindowTitle(QStringLiteral("Resize Image"));
    setFixedSize(337, 113);

    Client = new TTiledBackground(QStringLiteral("background.png"), QColor(229, 229, 229), this);
    Client->setGeometry(0, 0, 337, 113);

    const auto label = [this](const char* name, const QString& text, int left, int top) {
        auto* l = new QLabel(text, Client);
        l->setObjectName(QString::fromLatin1(name));
        l->move(left, top);
        l->adjustSize();
        return l;
    };
    const auto edit = [this](const char* name, int left, int top, int width) {
        auto* e = new QLineEdit(Client);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(left, top, width, 19);
        e->installEventFilter(this);
        return e;
    };
    const auto bar = [this](const char* name, int left, int top, int width) {
        auto* b = new QScrollBar(Qt::Horizontal, Client);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(left, top, width, 17);
        // The maximum is provisional, FormActivate sets it from the photo; the minimum stays 1.
        b->setRange(1, 100);
        // Any click, key or wheel on it gives it the focus: it reports a change only while focused.
        b->setFocusPolicy(Qt::WheelFocus);
        b->installEventFilter(this);
        return b;
    };
    Label1 = label("Label1", QStringLiteral("Width"), 8, 8);
    Edit1 = edit("Edit1", 8, 24, 95);
    Edit3 = edit("Edit3", 104, 24, 41);
    Label3 = label("Label3", QStringLiteral("%  "), 151, 26);
    ScrollBar1 = bar("ScrollBar1", 8, 45, 137);
    Label2 = label("Label2", QStringLiteral("Height"), 178, 8);
    Edit2 = edit("Edit2", 178, 24, 95);
    Edit4 = edit("Edit4", 274, 24, 39);
    Label4 = label("Label4", QStringLiteral("%  "), 318, 26);
    ScrollBar2 = bar("ScrollBar2", 178, 45, 134);
    CheckBox1 = new QCheckBox(QStringLiteral("Keep image ratio   "), Client);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(8, 80, 164, 17);
    CheckBox1->setChecked(true);
    CheckBox1->installEventFilter(this);
    Button2 = new QPushButton(QStringLiteral("Cancel"), Client);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(178, 76, 55, 29);
    Button1 = new QPushButton(QStringLiteral("OK"), Client);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(247, 76, 65, 29);
    // Enter is the window's own key (below), not a default button's.
    for (QPushButton* button : {Button1, Button2}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        button->installEventFilter(this);
    }

    connect(ScrollBar1, &QScrollBar::valueChanged, this, &TForm10::ScrollBar1Change);
    connect(ScrollBar2, &QScrollBar::valueChanged, this, &TForm10::ScrollBar2Change);
    connect(CheckBox1, &QCheckBox::clicked, this, &TForm10::CheckBox1Click);
    connect(Button1, &QPushButton::clicked, this, &TForm10::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm10::Button2Click);
}

void TForm10::retranslate(Language language) {
    // Kept because valueOf needs the language later for its message.
    language_ = language;
    const auto text = [language](const char* key) { return caption(language, key); };
    setWindowTitle(text("TForm10.Caption"));
    Label1->setText(text("TForm10.Label1"));
    Label1->adjustSize();
    Label2->setText(text("TForm10.Label2"));
    Label2->adjustSize();
    CheckBox1->setText(text("TForm10.CheckBox1"));
    Button2->setText(text("TForm10.Button2"));
}

int TForm10::sourceSide(bool width) const {
    return width ? session_.SourceWidth() : session_.SourceHeight();
}

void TForm10::showEvent(QShowEvent* event) {
    // Centred on the main window, and filled from the photo's size every time it comes up.
    if (parentWidget()) {
        QRect mine = frameGeometry();
        mine.moveCenter(parentWidget()->frameGeometry().center());
        move(mine.topLeft());
    }
    FormActivate();
    QDialog::showEvent(event);
}

void TForm10::FormActivate() {
    const int SW = sourceSide(true);
    const int SH = sourceSide(false);
    // The maxima come first because setBar clamps to the current range: on a newly built bar a
    // width of 4000 would end up as 100. The lower limit of 1 keeps the range valid when a side is
    // 0.
    ScrollBar1->setMaximum(std::max(1, kLargestFactor * SW));
    ScrollBar2->setMaximum(std::max(1, kLargestFactor * SH));
    Edit1->setText(number(SW));
    Edit2->setText(number(SH));
    Edit3->setText(QStringLiteral("100"));
    Edit4->setText(QStringLiteral("100"));
    setBar(ScrollBar1, SW);
    setBar(ScrollBar2, SH);
}

bool TForm10::valueOf(QLineEdit* edit, int& value) {
    bool ok = false;
    // Fails on letters, on an empty field and on numbers beyond 32 bits, such as 3000000000. The
    // value is then 0, so callers test the result before using it.
    value = edit->text().toInt(&ok, 10);
    if (!ok) {
        QMessageBox::critical(this, QApplication::applicationName(),
                              caption(language_, "TForm10.NotAnInteger").arg(edit->text()));
    }
    return ok;
}

// Restores this side only and leaves valid numbers behind, so the calling field handler carries on
// with the photo's own size.
void TForm10::resetGroup(const Group& group) {
    const int side = sourceSide(group.width);
    group.pixels->setText(number(side));
    setBar(group.bar, side);
    group.percent->setText(QStringLiteral("100"));
}

bool TForm10::pixelFieldChanged(const Group& group) {
    const int side = sourceSide(group.width);
    if (!IsNumber(group.pixels->text())) resetGroup(group);
    if (group.pixels->text().isEmpty()) group.pixels->setText(QStringLiteral("0"));
    int value = 0;
    if (!valueOf(group.pixels, value)) return false;
    // Compared as long long because three times the side may exceed an int. The assignment below
    // still fits, since an int has just been found larger than that product. With a side of 800,
    // 5000 becomes 2400 and the percent field shows 300.
    if (static_cast<long long>(value) > static_cast<long long>(kLargestFactor) * side) {
        value = kLargestFactor * side;
        group.pixels->setText(number(value));
    }
    // The bar keeps to its range; the field keeps what was typed (a 0 stays 0).
    setBar(group.bar, value);
    // Integer division drops the fraction: 333 of 1000 pixels shows as 33. With a side of 0 the
    // percent field is left as it is.
    if (side > 0) group.percent->setText(number(static_cast<long long>(value) * 100 / side));
    return true;
}

bool TForm10::percentFieldChanged(const Group& group) {
    const int side = sourceSide(group.width);
    if (!IsNumber(group.percent->text())) resetGroup(group);
    if (group.percent->text().isEmpty()) group.percent->setText(QStringLiteral("0"));
    int value = 0;
    if (!valueOf(group.percent, value)) return false;
    if (value > kLargestPercent) {
        value = kLargestPercent;
        group.percent->setText(number(value));
    }
    // Rounds down: 50 per cent of 333 is 166 pixels. The limit applied above keeps the result
    // within the bar's maximum, so reading the bar back does not cut a large value.
    const long long pixels = static_cast<long long>(value) * side / 100;
    setBar(group.bar, pixels);
    // So 0 per cent gives the bar's least width, 1.
    group.pixels->setText(number(group.bar->value()));
    return true;
}

void TForm10::scrollBarChanged(const Group& group) {
    // Only the bar the user works (it has the focus) changes its group.
    if (!group.bar->hasFocus()) return;
    const int side = sourceSide(group.width);
    group.pixels->setText(number(group.bar->value()));
    if (side > 0) group.percent->setText(number(static_cast<long long>(group.bar->value()) * 100 / side));
    // The mode names the side that leads, here the one whose bar moved.
    Synchronize(group.width ? 2 : 1);
}

void TForm10::Edit1KeyUp() {
    // After a failed conversion Synchronize is skipped; it would convert the same text again and
    // show a second message.
    if (pixelFieldChanged(widthGroup())) Synchronize(2);
}

void TForm10::Edit2KeyUp() {
    if (pixelFieldChanged(heightGroup())) Synchronize(1);
}

void TForm10::Edit3KeyUp() {
    if (percentFieldChanged(widthGroup())) Synchronize(2);
}

void TForm10::Edit4KeyUp() {
    if (percentFieldChanged(heightGroup())) Synchronize(1);
}

void TForm10::ScrollBar1Change() {
    scrollBarChanged(widthGroup());
}

void TForm10::ScrollBar2Change() {
    scrollBarChanged(heightGroup());
}

void TForm10::Synchronize(int mode) {
    if (!CheckBox1->isChecked()) return;
    const int SW = sourceSide(true);
    const int SH = sourceSide(false);
    int value = 0;
    if (mode == 1) {
        if (!valueOf(Edit2, value)) return;
        // The leading side is scaled by the photo's two sides, but its percent text is copied, so
        // rounding cannot make the two percentages differ. These setText calls start no handler,
        // as the fields' handlers run on key releases.
        Edit1->setText(number(keepRatioSide(value, SH, SW)));
        Edit3->setText(Edit4->text());
    } else {
        if (!valueOf(Edit1, value)) return;
        Edit2->setText(number(keepRatioSide(value, SW, SH)));
        Edit4->setText(Edit3->text());
    }
    int width = 0, height = 0;
    if (!valueOf(Edit1, width) || !valueOf(Edit2, height)) return;
    // setBar blocks the bars' signals, so this cannot re-enter scrollBarChanged even while the
    // user is dragging a focused bar.
    setBar(ScrollBar1, width);
    setBar(ScrollBar2, height);
}

void TForm10::CheckBox1Click() {
    if (!CheckBox1->isChecked()) return;
    ScrollBar1->setFocus();
    // Width leads when the ratio is switched on: the height is recomputed from it, replacing what
    // was entered there.
    Synchronize(2);
}

void TForm10::Button1Click() {
    // One unusable field resets both, so an entered side is not paired with an original one.
    if (!IsNumber(Edit1->text()) || !IsNumber(Edit2->text())) {
        Edit1->setText(number(sourceSide(true)));
        Edit2->setText(number(sourceSide(false)));
    }
    int width = 0, height = 0;
    if (!valueOf(Edit1, width) || !valueOf(Edit2, height)) return;  // the window stays open
    // The pictures at natural size before the photo changes, so the new one is laid out afresh.
    session_.requestZoomReset();
    // A size the session refuses has been explained; the user may correct it here.
    if (!session_.resizePhoto(width, height)) return;
    accept();
}

void TForm10::Button2Click() {
    reject();
}

void TForm10::keyPressEvent(QKeyEvent* event) {
    // Enter with no control focused: "OK" as well.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Button1Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TForm10::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // The window sees the keys first: Enter anywhere is "OK".
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Button1Click();
            // Consumes the key. Otherwise a field that ignores Enter would let it travel up to
            // keyPressEvent, and Button1Click would run twice.
            return true;
        }
    } else if (event->type() == QEvent::KeyRelease) {
        // Handled on release because the filter runs ahead of the field: at the press, the text
        // would not yet hold the new character.
        if (watched == Edit1) Edit1KeyUp();
        if (watched == Edit2) Edit2KeyUp();
        if (watched == Edit3) Edit3KeyUp();
        if (watched == Edit4) Edit4KeyUp();
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace gr
