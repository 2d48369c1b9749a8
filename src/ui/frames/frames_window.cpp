// The frames window: construction, the style-dependent controls, the colour swatches and the preview.

#include "ui/frames/frames_window.h"

#include <QColorDialog>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "engine/parameters/settings_table.h"
#include "engine/pipelines/drawing.h"
#include "engine/styles/drawing_resources.h"
#include "ui/session/drawing_session.h"
#include "ui/settings/settings_model.h"
#include "ui/widgets/number_text.h"
#include "ui/widgets/qt_pictures.h"
#include "ui/widgets/window_font.h"
#include "ui/widgets/window_stack.h"

namespace gr {
namespace {

constexpr int kClientWidth = 303;
constexpr int kClientHeight = 314;
// Position of the realistic style in ComboBox1, counted from 0, so it has to follow the order of
// the entries added in buildControls.
constexpr int kRealisticEntry = 2;

QLabel* makeLabel(QWidget* parent, int left, int top, const char* text) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->move(left, top);
    // The labels are placed by hand, not by a layout, so nothing else fits the size to the text;
    // without this a longer caption would be cut off.
    label->adjustSize();
    return label;
}

// Changes a caption and fits the label to it again, since a translation can be longer than the
// text the label was built with.
void setLabelText(QLabel* label, const QString& text) {
    label->setText(text);
    label->adjustSize();
}

QColor toQColor(ColourValue c) {
    return QColor(colourRed(c), colourGreen(c), colourBlue(c));
}

// Keeps red, green and blue; any alpha in the Qt colour is dropped.
ColourValue fromQColor(const QColor& c) {
    return rgbColour(c.red(), c.green(), c.blue());
}

}  // namespace

TColourSwatch::TColourSwatch(QWidget* parent) : QWidget(parent) {
    setCursor(QCursor(QPixmap(QStringLiteral(":/ui/hand.png")), 15, 15));
}

void TColourSwatch::setColour(ColourValue colour) {
    colour_ = colour;
    // Schedules a repaint, so the new colour appears when control returns to the event loop, not
    // inside this call.
    update();
}

void TColourSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.setBrush(toQColor(colour_));
    // Qt draws a one-pixel outline one pixel beyond the rectangle's width and height. For a 43 by
    // 43 swatch the rectangle becomes 42 by 42 and the outline covers pixels 0 to 42; unadjusted,
    // the right and bottom edges would fall outside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TColourSwatch::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit pressed();
}

TForm5::TForm5(TDrawingSession& session, TSettingsModel& settings, QWidget* owner)
    : QDialog(owner, Qt::Dialog | fixedSizeWindowFlags()), session_(session), settings_(settings) {
    setObjectName(QStringLiteral("TForm5"));
    setWindowTitle(QStringLiteral("Frame parameters"));
    setModal(true);
    setFont(windowFont());
    setFixedSize(kClientWidth, kClientHeight);
    buildControls();
    // Has to exist before connectHandlers, which connects to its timeout.
    Timer1 = new TIntervalTimer(this);

    // Creation: the realistic style, a white preview with its border.
    ComboBox1->setCurrentIndex(kRealisticEntry);
    preview_.reset(kFramePreviewSize, kFramePreviewSize);
    // The first preview is drawn here with an empty photo and no frame pictures, so the window has
    // an image before Timer1 first runs.
    FrameSettings blank;
    blank.style = fsSolid;
    blank.margin = 0;  // only the border
    FramePreviewRedraw(preview_, blank, Bitmap(), FramePictures());
    Image1->setPicture(toDisplayImage(preview_));
    applyStyleVisibility();
    // Connected after the starting values are in place, so setting them up runs no handler. That
    // is why the style's visibility is applied by hand above and the frame is published by hand
    // below.
    connectHandlers();
    // Overwrites the model's style, margin and frame number with this window's starting values.
    // The colours go the other way: buildControls reads them from the model.
    publishFrame();
}

TForm5::~TForm5() = default;

void TForm5::buildControls() {
    Client = new TTiledBackground(QStringLiteral("background.png"), QColor(229, 229, 229), this);
    Client->setObjectName(QStringLiteral("Client"));
    Client->setGeometry(0, 0, kClientWidth, kClientHeight);

    Label1 = makeLabel(Client, 8, 11, "Frame style");
    ComboBox1 = new QComboBox(Client);
    ComboBox1->setGeometry(89, 8, 168, 21);
    ComboBox1->addItems(
        {QStringLiteral("Solid frame"), QStringLiteral("Lined frame"), QStringLiteral("Realistic frame")});
    ComboBox1->setPlaceholderText(QStringLiteral("Frame style"));
    UpDown2 = new TUpDown(Client);
    UpDown2->setGeometry(255, 7, 34, 21);
    UpDown2->setRange(kFrameNumberSetting.minimum, kFrameNumberSetting.maximum);
    UpDown2->setPosition(kFrameNumberSetting.defaultValue);

    Label3 = makeLabel(Client, 8, 44, "Fill colour");
    Shape1 = new TColourSwatch(Client);
    Shape1->setGeometry(8, 63, 43, 43);
    Label4 = makeLabel(Client, 8, 120, "Line colour");
    Shape2 = new TColourSwatch(Client);
    Shape2->setGeometry(8, 139, 43, 43);
    Shape1->setColour(settings_.settings().parameters.FrameFillColour);
    Shape2->setColour(settings_.settings().parameters.FrameLineColour);

    Label2 = makeLabel(Client, 8, 206, "Margin size");
    Edit1 = new QLineEdit(QString::number(kMarginSetting.defaultValue), Client);
    Edit1->setGeometry(8, 225, 33, 19);
    Edit1->setMaxLength(4);
    // Lets eventFilter see the field's key presses before the field handles them.
    Edit1->installEventFilter(this);
    UpDown1 = new TUpDown(Client);
    UpDown1->setGeometry(41, 225, 35, 19);
    UpDown1->setRange(kMarginSetting.minimum, kMarginSetting.maximum);
    UpDown1->setPosition(kMarginSetting.defaultValue);

    Image1 = new TPreviewImage(Client);
    Image1->setGeometry(89, 44, kFramePreviewSize, kFramePreviewSize);
    Button1 = new QPushButton(QStringLiteral("OK"), Client);
    Button1->setGeometry(89, 259, 200, 43);
    // A QDialog makes its push buttons auto-default, so Enter could press this one; Enter in the
    // margin field is handled by Edit1KeyPress instead.
    Button1->setAutoDefault(false);

    const struct {
        QObject* object;
        const char* name;
    } names[] = {{Label1, "Label1"}, {ComboBox1, "ComboBox1"}, {UpDown2, "UpDown2"}, {Label3, "Label3"},
                 {Shape1, "Shape1"}, {Label4, "Label4"},       {Shape2, "Shape2"},   {Label2, "Label2"},
                 {Edit1, "Edit1"},   {UpDown1, "UpDown1"},     {Image1, "Image1"},   {Button1, "Button1"}};
    for (const auto& n : names)
        n.object->setObjectName(QString::fromLatin1(n.name));
}

void TForm5::connectHandlers() {
    // This signal has a second connection below. Qt calls them in the order they were made, so the
    // controls suit the new style before it is published. Selecting the entry that is already
    // current emits nothing.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    connect(Button1, &QPushButton::clicked, this, &TForm5::Button1Click);
    connect(Edit1, &QLineEdit::textEdited, this, [this] { Edit1Change(); });
    connect(UpDown1, &TUpDown::clicked, this, &TForm5::UpDown1Click);
    // The caption follows the number once the mouse has let go of the arrow (the click comes after
    // the button's release, with the new number).
    connect(UpDown2, &TUpDown::clicked, this, [this] {
        UpDown2Click();
        UpDown2MouseUp();
    });
    connect(Shape1, &TColourSwatch::pressed, this, &TForm5::Shape1MouseDown);
    connect(Shape2, &TColourSwatch::pressed, this, &TForm5::Shape2MouseDown);
    connect(Timer1, &TIntervalTimer::timeout, this, &TForm5::Timer1Timer);
    // Every change of the style, the margin or the number reaches the settings model.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { publishFrame(); });
    connect(UpDown1, &TUpDown::positionChanged, this, [this] { publishFrame(); });
    connect(UpDown2, &TUpDown::positionChanged, this, [this] { publishFrame(); });
}

// Sends all three values whichever one changed, each read from its control at that moment.
void TForm5::publishFrame() {
    settings_.setFrame(frameStyle(), margin(), frameNumber());
}

int TForm5::frameStyle() const {
    // The entry's position is itself the style value, as the comparisons with fsLined and
    // fsRealistic in applyStyleVisibility show. Reordering the entries would change which style is
    // drawn and stored.
    return ComboBox1->currentIndex();
}

int TForm5::margin() const {
    // Read from the arrows and not from Edit1, so empty or out-of-range text in the field never
    // reaches the preview or the settings.
    return UpDown1->position();
}

int TForm5::frameNumber() const {
    return UpDown2->position();
}

bool TForm5::IsNumber(const QString& text) {
    // The gr:: prefix is needed: inside the class the plain name finds this method, which would
    // then call itself without end.
    return gr::IsNumber(text);
}

void TForm5::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A redraw on each showing picks up a photo that changed while the window was hidden.
    Timer1->setInterval(200);
}

void TForm5::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    Timer1->setInterval(0);  // a pending redraw is cancelled
}

void TForm5::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Qt sends this event when the window gains and when it loses activation; the second test
    // keeps the gains. Coming back from the colour dialog counts as one.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

bool TForm5::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::KeyPress)
        Edit1KeyPress(static_cast<QKeyEvent*>(event)->key());
    // The key is observed, not consumed: the base class's answer is returned, so digits still
    // reach the field.
    return QDialog::eventFilter(watched, event);
}

void TForm5::FormActivate() {
    // The colours may have been changed elsewhere (a parameter file): show the ones in use.
    Shape1->setColour(settings_.settings().parameters.FrameFillColour);
    Shape2->setColour(settings_.settings().parameters.FrameLineColour);
    applyStyleVisibility();
    Timer1->setInterval(200);
}

void TForm5::ComboBox1Change() {
    applyStyleVisibility();
    Timer1->setInterval(200);
}

void TForm5::applyStyleVisibility() {
    const int style = ComboBox1->currentIndex();
    // The number arrows belong to the realistic style and the line colour to the lined one, while
    // the fill colour stays visible for every style.
    UpDown2->setVisible(style == fsRealistic);
    Label4->setVisible(style == fsLined);
    Shape2->setVisible(style == fsLined);
    Label3->setVisible(true);
    Shape1->setVisible(true);
}

void TForm5::Button1Click() {
    // There is nothing to accept or undo here, because each change was handed to the settings
    // model as it was made. Closing hides the window, and hideEvent then stops a pending redraw.
    close();
}

void TForm5::Edit1KeyPress(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) close();
    Timer1->setInterval(500);
}

void TForm5::Edit1Change() {
    // A typed number within the margin's range becomes the margin; other text leaves the margin as it
    // was, and the arrows' next click writes it back into the field.
    const QString text = Edit1->text();
    bool ok = false;
    const int value = text.toInt(&ok);
    // Empty text fails toInt, so clearing the field to type a new number keeps the old margin. An
    // accepted value reaches the settings through the arrows' positionChanged connection.
    if (ok && IsNumber(text) && kMarginSetting.contains(value)) UpDown1->setPosition(value);
    // Longer than the 200 or 300 used by the mouse-driven handlers, which leaves time for further
    // digits before the preview is drawn.
    Timer1->setInterval(500);
}

void TForm5::UpDown1Click() {
    // setText does not emit textEdited, so this does not come back through Edit1Change.
    Edit1->setText(QString::number(UpDown1->position()));
    Timer1->setInterval(300);
}

void TForm5::UpDown2Click() {
    Timer1->setInterval(300);
}

void TForm5::UpDown2MouseUp() {
    const QString base = Label1->text() == QStringLiteral("Frame style ") ? QStringLiteral("Realistic frame ")
                                                                          : QStringLiteral("Cadre réaliste ");
    ComboBox1->setItemText(kRealisticEntry, base + QString::number(UpDown2->position()));
    // The arrows are visible only while this entry is current, so a click on them normally leaves
    // the index unchanged and triggers no change handlers.
    ComboBox1->setCurrentIndex(kRealisticEntry);
}

ColourValue TForm5::chooseColour(ColourValue start) {
    // Built as it opens: Qt titles a colour dialog in the language of the moment it is built, and a
    // later language switch leaves the title as it was.
    QColorDialog dialog(this);
    dialog.setObjectName(QStringLiteral("ColorDialog1"));
    dialog.setCurrentColor(toQColor(start));
    // exec runs its own event loop, so Timer1 can still redraw the preview while the dialog is
    // open. Cancelling returns the starting colour, and the callers then store the same value
    // again.
    if (dialog.exec() == QDialog::Accepted) return fromQColor(dialog.currentColor());
    return start;
}

void TForm5::setFrameColours(ColourValue fill, ColourValue line) {
    settings_.setFrameColours(fill, line);
}

void TForm5::Shape1MouseDown() {
    const ColourValue colour = chooseColour(Shape1->colour());
    // The model takes both colours at once, so the line swatch's current one is passed along
    // unchanged. Storing comes first: FormActivate refills the swatches from the model, and an
    // activation after this point finds the new colour there.
    setFrameColours(colour, Shape2->colour());
    Shape1->setColour(colour);
    Timer1->setInterval(200);
}

void TForm5::Shape2MouseDown() {
    const ColourValue colour = chooseColour(Shape2->colour());
    setFrameColours(Shape1->colour(), colour);
    Shape2->setColour(colour);
    Timer1->setInterval(200);
}

void TForm5::Timer1Timer() {
    // Makes the interval timer fire once per request; without it the preview would be redrawn over
    // and over. The handlers just set an interval, and the drawing itself happens here.
    Timer1->setInterval(0);
    FrameSettings settings;
    settings.style = frameStyle();
    settings.margin = margin();
    settings.frameNumber = frameNumber();
    settings.fillColour = Shape1->colour();
    settings.lineColour = Shape2->colour();
    // The photo is taken from the session at each redraw, not kept by the window. The frame
    // pictures are looked up by number for every style, including those that hide the number
    // arrows.
    FramePreviewRedraw(preview_, settings, session_.sourcePicture(),
                       DrawingResources::builtin().framePreviewPicturesWith(settings.frameNumber));
    Image1->setPicture(toDisplayImage(preview_));
}

void TForm5::retranslate(Language language) {
    const auto text = [language](const char* key) { return caption(language, key); };
    setWindowTitle(text("TForm5.Caption"));
    setLabelText(Label1, text("TForm5.Label1"));
    setLabelText(Label3, text("TForm5.Label3"));
    setLabelText(Label4, text("TForm5.Label4"));
    setLabelText(Label2, text("TForm5.Label2"));
    // Changing an entry's text leaves the current index alone, so translating the entries does not
    // by itself signal a change of style.
    ComboBox1->setItemText(0, text("TForm5.ComboBox1.Item0"));
    ComboBox1->setItemText(1, text("TForm5.ComboBox1.Item1"));
    ComboBox1->setItemText(2, text("TForm5.ComboBox1.Item2"));
    ComboBox1->setCurrentIndex(kRealisticEntry);
}

}  // namespace gr
