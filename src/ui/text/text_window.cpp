// The text window: construction, the preview on the result picture, the confirmation, the dialogs
// and the position fields.

#include "ui/text/text_window.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include "engine/pipelines/drawing.h"
#include "textdraw/text_rasteriser.h"
#include "ui/session/drawing_session.h"
#include "ui/settings/settings_model.h"
#include "ui/widgets/number_text.h"
#include "ui/widgets/tiled_background.h"
#include "ui/widgets/window_font.h"
#include "ui/widgets/window_stack.h"

namespace gr {
namespace {

constexpr int kClientWidth = 402;
constexpr int kClientHeight = 209;
constexpr int kStartMaximum = 1000;

QLabel* makeLabel(QWidget* parent, int left, int top, const char* text) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->move(left, top);
    label->adjustSize();
    return label;
}

QScrollBar* makeScrollBar(QWidget* parent, int left, int top) {
    auto* bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setGeometry(left, top, 152, 17);
    bar->setRange(0, kStartMaximum);
    bar->setPageStep(10);
    return bar;
}

QColor toQColor(ColourValue c) {
    return QColor(colourRed(c), colourGreen(c), colourBlue(c));
}

// The buttons' small pictures, drawn here: a letter for the font, three dots of paint for the colour.
QIcon fontIcon() {
    QPixmap p(20, 20);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setPixelSize(17);
    f.setBold(true);
    painter.setFont(f);
    painter.setPen(QColor(40, 40, 120));
    painter.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, QStringLiteral("A"));
    return QIcon(p);
}

QIcon colourIcon() {
    QPixmap p(20, 20);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(90, 60, 30));
    painter.setBrush(QColor(230, 200, 150));
    painter.drawEllipse(1, 2, 18, 16);
    const QColor dots[] = {QColor(220, 30, 30), QColor(30, 160, 40), QColor(30, 60, 220)};
    const QPoint at[] = {QPoint(6, 7), QPoint(12, 6), QPoint(9, 12)};
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        painter.setBrush(dots[i]);
        painter.drawEllipse(at[i], 3, 3);
    }
    return QIcon(p);
}

}  // namespace

TForm9::TForm9(TDrawingSession& session, TSettingsModel& settings, QWidget* owner)
    : QDialog(owner, Qt::Tool | fixedSizeWindowFlags() | Qt::WindowStaysOnTopHint),
      session_(session),
      settings_(settings) {
    setObjectName(QStringLiteral("TForm9"));
    setWindowTitle(QStringLiteral("Add text"));
    setModal(false);
    setFont(windowFont());
    setFixedSize(kClientWidth, kClientHeight);
    buildControls();
    // Creation: the text settings' defaults (Tahoma 15 in white at the bottom right), the colour
    // dialog starting at that colour.
    const TextSettings defaults;
    font_ = defaults.font;
    colour_ = defaults.colour;
    ComboBox1->setCurrentIndex(defaults.placement);
    connectHandlers();
    settings_.setTextRasteriser(&textRasteriser());
    publishText();

    // The preview lies on the session's result: it goes before the result changes under it.
    connect(&session_, &TDrawingSession::textPreviewMustClose, this, [this] {
        if (isVisible()) close();
    });
    connect(&session_, &TDrawingSession::textPreviewMustReopen, this, [this] {
        setPositions({0, 0}, session_.ResultWidth(), session_.ResultHeight());
        show();
    });
    connect(&session_, &TDrawingSession::jobFinished, this, &TForm9::drawingFinished);
}

void TForm9::drawingFinished(const TJobEnd& end) {
    // The finishing pass's text step ran in the job; the positions and ranges follow the new result.
    if (end.textWritten) setPositions(end.textPosition, session_.ResultWidth(), session_.ResultHeight());
}

TForm9::~TForm9() = default;

void TForm9::buildControls() {
    Client = new TTiledBackground(QStringLiteral("background.png"), QColor(229, 229, 229), this);
    Client->setObjectName(QStringLiteral("Client"));
    Client->setGeometry(0, 0, kClientWidth, kClientHeight);

    Label1 = makeLabel(Client, 8, 8, "Enter text:");
    Edit1 = new QLineEdit(QString::fromStdString(TextSettings{}.text), Client);
    Edit1->setGeometry(8, 27, 386, 22);
    QFont editFont(QStringLiteral("Tahoma"));
    editFont.setPixelSize(15);
    Edit1->setFont(editFont);
    Edit1->setStyleSheet(QStringLiteral("QLineEdit { background: white; color: black; }"));
    BitBtn1 = new QPushButton(fontIcon(), QStringLiteral("  Font  "), Client);
    BitBtn1->setGeometry(8, 55, 73, 41);
    BitBtn2 = new QPushButton(colourIcon(), QStringLiteral(" Colour"), Client);
    BitBtn2->setGeometry(87, 55, 73, 41);
    ComboBox1 = new QComboBox(Client);
    ComboBox1->setGeometry(176, 65, 218, 21);
    ComboBox1->setPlaceholderText(QStringLiteral("Position"));
    for (int k = 0; k < kTextPlacementCount; ++k) {
        const QByteArray key = "TForm9.ComboBox1.Item" + QByteArray::number(k);
        ComboBox1->addItem(caption(Language::English, key.constData()));
    }
    Label2 = makeLabel(Client, 8, 113, "x =");
    Edit2 = new QLineEdit(QStringLiteral("0"), Client);
    Edit2->setGeometry(31, 111, 129, 19);
    ScrollBar1 = makeScrollBar(Client, 8, 132);
    Label3 = makeLabel(Client, 8, 165, "y =");
    Edit3 = new QLineEdit(QStringLiteral("0"), Client);
    Edit3->setGeometry(31, 163, 129, 19);
    ScrollBar2 = makeScrollBar(Client, 8, 182);
    Button1 = new QPushButton(QStringLiteral("OK"), Client);
    Button1->setGeometry(199, 120, 162, 58);
    Button1->setAutoDefault(false);

    const struct {
        QObject* object;
        const char* name;
    } names[] = {{Label1, "Label1"},   {Edit1, "Edit1"},           {BitBtn1, "BitBtn1"},
                 {BitBtn2, "BitBtn2"}, {ComboBox1, "ComboBox1"},   {Label2, "Label2"},
                 {Edit2, "Edit2"},     {ScrollBar1, "ScrollBar1"}, {Label3, "Label3"},
                 {Edit3, "Edit3"},     {ScrollBar2, "ScrollBar2"}, {Button1, "Button1"}};
    for (const auto& n : names)
        n.object->setObjectName(QString::fromLatin1(n.name));
    for (QWidget* w : {static_cast<QWidget*>(Edit2), static_cast<QWidget*>(Edit3),
                       static_cast<QWidget*>(ScrollBar1), static_cast<QWidget*>(ScrollBar2)})
        w->installEventFilter(this);
}

void TForm9::connectHandlers() {
    connect(BitBtn1, &QPushButton::clicked, this, &TForm9::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm9::BitBtn2Click);
    connect(Button1, &QPushButton::clicked, this, &TForm9::Button1Click);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    connect(ScrollBar1, &QScrollBar::valueChanged, this, [this] { ScrollBar1Change(); });
    connect(ScrollBar2, &QScrollBar::valueChanged, this, [this] { ScrollBar2Change(); });
    // Dragging or clicking a scroll bar is the user choosing a position of their own.
    connect(ScrollBar1, &QScrollBar::actionTriggered, this, [this] { positionControlEntered(); });
    connect(ScrollBar2, &QScrollBar::actionTriggered, this, [this] { positionControlEntered(); });
    connect(Edit2, &QLineEdit::textChanged, this, [this] { Edit2Change(); });
    connect(Edit3, &QLineEdit::textChanged, this, [this] { Edit3Change(); });
    // Every change the settings hold reaches the settings model; the window's own moves of the scroll
    // bars and the placement, made with their signals blocked, publish where they are made.
    const auto publish = [this] { publishText(); };
    connect(Edit1, &QLineEdit::textChanged, this, publish);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, publish);
    connect(ScrollBar1, &QScrollBar::valueChanged, this, publish);
    connect(ScrollBar2, &QScrollBar::valueChanged, this, publish);
}

void TForm9::publishText() {
    settings_.setText(textSettings());
}

void TForm9::setTextFont(const TextFont& font) {
    font_ = font;
    publishText();
}

void TForm9::setTextColour(ColourValue colour) {
    colour_ = colour;
    publishText();
}

TextSettings TForm9::textSettings() const {
    TextSettings s;
    s.text = Edit1->text().toStdString();
    s.font = font_;
    s.colour = colour_;
    s.placement = ComboBox1->currentIndex();
    s.x = ScrollBar1->value();
    s.y = ScrollBar2->value();
    return s;
}

void TForm9::setPositions(TextPosition position, int resultWidth, int resultHeight) {
    const QSignalBlocker block1(ScrollBar1);
    const QSignalBlocker block2(ScrollBar2);
    ScrollBar1->setRange(0, resultWidth);
    ScrollBar2->setRange(0, resultHeight);
    ScrollBar1->setValue(position.x);
    ScrollBar2->setValue(position.y);
    setFieldText(Edit2, ScrollBar1->value());
    setFieldText(Edit3, ScrollBar2->value());
    publishText();
}

void TForm9::setFieldText(QLineEdit* field, int value) {
    const QString text = QString::number(value);
    // Setting the same text reports no change, so the validation does not loop.
    if (field->text() != text) field->setText(text);
}

void TForm9::SetPos() {
    const TextSettings settings = textSettings();
    const TextPosition p = placeText(settings.placement, {settings.x, settings.y}, session_.ResultWidth(),
                                     session_.ResultHeight(), session_.SourceWidth(), session_.SourceHeight(),
                                     measureText(settings, textRasteriser()));
    // The scroll bars clamp, and report a change, which redraws.
    ScrollBar1->setValue(p.x);
    ScrollBar2->setValue(p.y);
}

void TForm9::refreshResult(const TextPreview::Box& box) {
    session_.resultAreaChanged(box.x, box.y, box.width, box.height);
}

void TForm9::PreviewRedraw() {
    if (confirming_) return;
    if (!preview_.shown()) {
        // Nothing saved yet for this picture: the activation saves it and draws.
        FormActivate();
        return;
    }
    {
        // Placing may move the scroll bars; this redraw follows, so their own redraw is not needed.
        const QSignalBlocker block1(ScrollBar1);
        const QSignalBlocker block2(ScrollBar2);
        SetPos();
        setFieldText(Edit2, ScrollBar1->value());
        setFieldText(Edit3, ScrollBar2->value());
    }
    publishText();
    Bitmap& result = session_.editableResult();
    const TextPreview::Box before = preview_.box(result);
    preview_.erase(result);
    preview_.write(result, textSettings(), {ScrollBar1->value(), ScrollBar2->value()}, textRasteriser());
    refreshResult(before);
    refreshResult(preview_.box(result));
}

void TForm9::FormActivate() {
    if (confirming_) return;
    if (preview_.shown()) {
        PreviewRedraw();
        return;
    }
    {
        // New ranges may clamp the positions; no redraw meanwhile, so the background saved below
        // holds the picture alone.
        const QSignalBlocker block1(ScrollBar1);
        const QSignalBlocker block2(ScrollBar2);
        ScrollBar1->setRange(0, session_.ResultWidth());
        ScrollBar2->setRange(0, session_.ResultHeight());
    }
    publishText();
    preview_.saveBackground(session_.editableResult(), textSettings(),
                            {ScrollBar1->value(), ScrollBar2->value()}, textRasteriser());
    preview_.setShown(true);
    setFieldText(Edit2, ScrollBar1->value());
    setFieldText(Edit3, ScrollBar2->value());
    PreviewRedraw();
}

void TForm9::Confirm() {
    if (preview_.shown()) {
        Bitmap& result = session_.editableResult();
        preview_.erase(result);
        const TextSettings settings = textSettings();
        const TextPosition corner = preview_.corner();
        WriteAntiAlias(result, corner.x, corner.y, settings.text + " ", settings.font, settings.colour,
                       textRasteriser());
        refreshResult(preview_.box(result));
    }
    preview_.setShown(false);
    confirming_ = true;
    close();
    confirming_ = false;
}

void TForm9::FormClose() {
    if (preview_.shown()) {
        Bitmap& result = session_.editableResult();
        preview_.erase(result);
        refreshResult(preview_.box(result));
    }
    preview_.setShown(false);
}

void TForm9::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // An activation that arrives after the window was hidden again (events are delivered late) must
    // not draw a preview on a picture that is about to change.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible()) FormActivate();
}

void TForm9::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}

void TForm9::showEvent(QShowEvent* event) {
    session_.setTextWindowOpen(true);
    QDialog::showEvent(event);
}

void TForm9::hideEvent(QHideEvent* event) {
    // Hidden by any road (Escape, another window closing it): the preview never stays behind.
    FormClose();
    session_.setTextWindowOpen(false);
    QDialog::hideEvent(event);
}

bool TForm9::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn &&
        (watched == Edit2 || watched == Edit3 || watched == ScrollBar1 || watched == ScrollBar2))
        positionControlEntered();
    return QDialog::eventFilter(watched, event);
}

void TForm9::positionControlEntered() {
    {
        const QSignalBlocker block(ComboBox1);  // without running SetPos
        ComboBox1->setCurrentIndex(tpUserDefined);
    }
    publishText();
}

void TForm9::BitBtn1Click() {
    QFont start(resolvedFace(QString::fromStdString(font_.face)));
    start.setPointSize(font_.size);
    start.setBold(font_.bold);
    start.setItalic(font_.italic);
    start.setUnderline(font_.underline);
    start.setStrikeOut(font_.strikeOut);
    // The font and colour dialogs are built as they open: Qt gives them their titles, and the font
    // dialog its list of writing systems ("Any" first), in the language of the moment they are built,
    // and a later language switch leaves those as they were.
    QFontDialog dialog(this);
    dialog.setObjectName(QStringLiteral("FontDialog1"));
    dialog.setCurrentFont(start);
    if (dialog.exec() == QDialog::Accepted) setTextFont(fromQFont(dialog.selectedFont()));
    // The font dialog's colour is the text colour: the colour dialog keeps it.
    PreviewRedraw();
}

void TForm9::BitBtn2Click() {
    QColorDialog dialog(this);
    dialog.setObjectName(QStringLiteral("ColorDialog1"));
    dialog.setCurrentColor(toQColor(colour_));
    if (dialog.exec() != QDialog::Accepted) return;
    const QColor c = dialog.currentColor();
    setTextColour(rgbColour(c.red(), c.green(), c.blue()));
    PreviewRedraw();
}

void TForm9::ComboBox1Change() {
    SetPos();
}

void TForm9::Edit1Change() {
    if (isVisible()) PreviewRedraw();
}

void TForm9::ScrollBar1Change() {
    setFieldText(Edit2, ScrollBar1->value());
    if (isVisible()) PreviewRedraw();
}

void TForm9::ScrollBar2Change() {
    setFieldText(Edit3, ScrollBar2->value());
    if (isVisible()) PreviewRedraw();
}

void TForm9::validatePosition(QLineEdit* field, QScrollBar* bar) {
    const QString text = field->text();
    if (!IsNumber(text)) {
        setFieldText(field, bar->value());
        return;
    }
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok) {
        // The empty text, or digits beyond a 32-bit number: the conversion's own message.
        QMessageBox::critical(isVisible() ? this : nullptr, QStringLiteral("Graphitorium"),
                              caption(currentLanguage(), "TForm10.NotAnInteger").arg(text));
        return;
    }
    if (value > bar->maximum()) {
        setFieldText(field, bar->value());
    } else {
        bar->setValue(value);
    }
}

void TForm9::Edit2Change() {
    validatePosition(Edit2, ScrollBar1);
}

void TForm9::Edit3Change() {
    validatePosition(Edit3, ScrollBar2);
}

void TForm9::retranslate(Language language) {
    const auto text = [language](const char* key) { return caption(language, key); };
    setWindowTitle(text("TForm9.Caption"));
    Label1->setText(text("TForm9.Label1"));
    Label1->adjustSize();
    BitBtn1->setText(text("TForm9.BitBtn1"));
    BitBtn2->setText(text("TForm9.BitBtn2"));
    {
        // Rewriting the entries moves nothing: the selection that follows places the text anew.
        const QSignalBlocker block(ComboBox1);
        for (int k = 0; k < kTextPlacementCount; ++k) {
            const QByteArray key = "TForm9.ComboBox1.Item" + QByteArray::number(k);
            ComboBox1->setItemText(k, text(key.constData()));
        }
        ComboBox1->setCurrentIndex(tpBottomRight);
    }
    publishText();
}

}  // namespace gr
