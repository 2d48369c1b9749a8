// The drawing parameters window: construction and connections, the style and slider rules, the start
// button, the language and activation. The live preview is in parameters_window_preview.cpp, the parameter
// files in parameters_window_files.cpp.

#include "ui/parameters/parameters_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <QTimer>
#include <QUrl>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "engine/parameters/parameter_file.h"
#include "engine/parameters/settings_table.h"
#include "engine/styles/drawing_resources.h"
#include "ui/session/drawing_session.h"
#include "ui/settings/settings_model.h"
#include "ui/widgets/qt_pictures.h"
#include "ui/widgets/window_stack.h"

namespace gr {

namespace {

constexpr int kClientWidth = 461;
constexpr int kClientHeight = 432;

// The engine's range and ticks of a slider row; the tick first, then the bounds, which may move the
// position (and so raise the slider's change handler).
void setSliderRange(QSlider* slider, const SliderRange& range) {
    slider->setTickInterval(range.tick);
    slider->setMinimum(range.minimum);
    slider->setMaximum(range.maximum);
}

// A slider row as the window starts: the pencil sketch's range.
QSlider* makeSlider(QWidget* parent, SliderRow row, int left, int top, int width, int height) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setGeometry(left, top, width, height);
    setSliderRange(slider, sliderRange(dsPencilSketch, row));
    slider->setTickPosition(QSlider::TicksBelow);
    return slider;
}

QLabel* makeLabel(QWidget* parent, int left, int top) {
    auto* label = new QLabel(parent);
    label->move(left, top);
    return label;
}

TClickLabel* makeClickLabel(QWidget* parent, int left, int top) {
    auto* label = new TClickLabel(parent);
    label->move(left, top);
    return label;
}

QCheckBox* makeCheckBox(QWidget* parent, int left, int top) {
    auto* box = new QCheckBox(parent);
    // The captions are separate labels, so the box itself is text-less and narrow.
    box->setGeometry(left, top, 15, 17);
    return box;
}

// Arial, or the face with its metrics where Arial itself is not installed.
QFont arialLike(int pixelSize) {
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

void setLabelText(QLabel* label, const QString& text) {
    label->setText(text);
    label->adjustSize();
}

}  // namespace

TForm4::TForm4(TDrawingSession& session, TSettingsModel& settings, QWidget* owner)
    // A tool window of the main window, kept above it, of fixed size with only the system menu.
    : QMainWindow(owner, Qt::Tool | fixedSizeWindowFlags() | Qt::WindowStaysOnTopHint),
      session_(session),
      settings_(settings) {
    setObjectName(QStringLiteral("TForm4"));
    // The layout is measured in pixels for a narrow 11-pixel sans-serif: wider faces would run the
    // check box captions under the buttons beside them.
    setFont(arialLike(11));

    buildMenu();
    buildControls();
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    Timer1 = new TIntervalTimer(this);
    Timer1->setInterval(2000);

    // Creation: the default presets and frame colours, texture 0 as the current texture, the preview
    // showing the top-left corner of the photo, the crop centred horizontally on it.
    StylePresets_ = defaultStylePresets();
    currentTexture_ = std::make_shared<const Bitmap>(DrawingResources::builtin().paperTextures[0]);
    workBitmap_.reset(kPreviewSize, kPreviewSize);
    workBitmap_.drawFrom(session_.sourcePicture(), 0, 0, 0, 0, kPreviewSize, kPreviewSize);
    crop_.left = centredCropOffset(session_.SourceWidth());
    crop_.top = 0;
    previewImage_ = workBitmap_;
    showPreview();
    lastMouseX_ = 0;
    lastMouseY_ = 0;
    dragging_ = false;
    ComboBox2->setCurrentIndex(tsNormal);
    SliderLabels_ = {};
    previewJob_.setPreviewMode(true);

    connectHandlers();
    publishSettings();
    Button1->setFocus();
}

TForm4::~TForm4() = default;

void TForm4::buildMenu() {
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    Loadparameters1 = MainMenu1->addAction(QStringLiteral("Load parameters"));
    Saveparameters1 = MainMenu1->addAction(QStringLiteral("Save parameters"));
    setMenuBar(MainMenu1);

    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    // Any name may be typed: a missing file gets the program's own "File not found".
    OpenDialog1->setFileMode(QFileDialog::AnyFile);
    SaveDialog1 = new QFileDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setFileMode(QFileDialog::AnyFile);
    // A parameter file is replaced without asking.
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite, true);
}

void TForm4::buildControls() {
    Client = new TTiledBackground(QStringLiteral("background.png"), QColor(229, 229, 229), this);
    Client->setObjectName(QStringLiteral("Client"));
    Client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(Client);

    // Captions first: controls created later sit above them, so a slider covers the blanks that pad
    // the caption to its left, as the window was laid out.
    Label10 = makeLabel(Client, 8, 20);
    Label1 = makeLabel(Client, 8, 59);
    Label2 = makeLabel(Client, 8, 91);
    Label4 = makeLabel(Client, 8, 123);
    Label8 = makeLabel(Client, 8, 157);
    Label11 = makeClickLabel(Client, 29, 191);
    Label13 = makeClickLabel(Client, 29, 223);
    Label12 = makeClickLabel(Client, 29, 255);
    Label14 = makeClickLabel(Client, 29, 308);

    ComboBox1 = new QComboBox(Client);
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    // Typed text is free text, not a search for an entry.
    ComboBox1->setCompleter(nullptr);
    ComboBox1->move(147, 18);
    ComboBox1->resize(268, ComboBox1->sizeHint().height());
    for (int s = 0; s < kStyleCount; ++s)
        ComboBox1->addItem(styleName(Language::English, s));
    ComboBox1->setCurrentIndex(-1);

    TrackBar1 = makeSlider(Client, SliderRow::TrackBar1, 141, 56, 281, 33);
    TrackBar2 = makeSlider(Client, SliderRow::TrackBar2, 141, 87, 281, 33);
    TrackBar5 = makeSlider(Client, SliderRow::TrackBar5, 141, 119, 281, 33);
    TrackBar3 = makeSlider(Client, SliderRow::TrackBar3, 140, 152, 281, 33);
    const TStylePreset start = defaultStylePresets()[dsPencilSketch];
    TrackBar1->setValue(start.TrackBar1);
    TrackBar2->setValue(start.TrackBar2);
    TrackBar5->setValue(start.TrackBar5);
    TrackBar3->setValue(start.TrackBar3);
    Label5 = makeLabel(Client, 429, 60);
    Label6 = makeLabel(Client, 429, 90);
    Label7 = makeLabel(Client, 429, 122);
    Label9 = makeLabel(Client, 429, 156);
    setLabelText(Label5, QString::number(TrackBar1->value()));
    setLabelText(Label6, QString::number(TrackBar2->value()));
    setLabelText(Label7, QString::number(TrackBar5->value()));
    setLabelText(Label9, QString::number(TrackBar3->value()));

    CheckBox2 = makeCheckBox(Client, 8, 190);
    CheckBox2->setChecked(true);
    CheckBox1 = makeCheckBox(Client, 8, 222);
    CheckBox1->setChecked(true);
    Button2 = new QPushButton(QStringLiteral("..."), Client);
    Button2->setGeometry(114, 222, 41, 17);
    CheckBox3 = makeCheckBox(Client, 8, 254);
    CheckBox3->setChecked(true);
    UpDown1 = new TUpDown(Client);
    UpDown1->setGeometry(112, 254, 41, 17);
    UpDown1->setRange(kTextureNumberSetting.minimum, kTextureNumberSetting.maximum);
    UpDown1->setPosition(kTextureNumberSetting.defaultValue);
    ComboBox2 = new QComboBox(Client);
    ComboBox2->move(8, 277);
    ComboBox2->resize(145, ComboBox2->sizeHint().height());
    for (int k = 0; k < 3; ++k)
        ComboBox2->addItem(textureStrengthName(Language::English, k));
    CheckBox4 = makeCheckBox(Client, 8, 307);
    Button3 = new QPushButton(QStringLiteral("..."), Client);
    Button3->setGeometry(112, 305, 41, 17);

    Image1 = new TPictureButton(QStringLiteral("start_fr.png"), Client);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->move(5, 339);
    Image3 = new TPictureButton(QStringLiteral("start_en.png"), Client);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->move(3, 339);
    Image1->hide();

    Image2 = new TPreviewImage(Client);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(191, 191, kPreviewSize, kPreviewSize);
    Image2->setCursor(QCursor(QPixmap(QStringLiteral(":/ui/hand.png")), 15, 15));

    Label3 = makeClickLabel(Client, 159, 406);
    Label3->resize(361, 16);
    QFont link = arialLike(12);
    link.setItalic(true);
    Label3->setFont(link);
    QPalette darkGrey = Label3->palette();
    darkGrey.setColor(QPalette::WindowText, QColor(64, 64, 64));
    Label3->setPalette(darkGrey);
    Label3->setCursor(Qt::PointingHandCursor);
    Label3->setText(productWebSiteName());

    // Below the visible client area: it holds the keyboard focus, so Enter or Space starts a drawing.
    Button1 = new QPushButton(QStringLiteral("Sketch"), Client);
    Button1->setGeometry(159, 525, 125, 27);
    Button1->setAutoDefault(true);

    const struct {
        QWidget* widget;
        const char* name;
    } names[] = {{Label10, "Label10"},     {ComboBox1, "ComboBox1"}, {Label1, "Label1"},
                 {Label2, "Label2"},       {Label4, "Label4"},       {Label8, "Label8"},
                 {TrackBar1, "TrackBar1"}, {TrackBar2, "TrackBar2"}, {TrackBar5, "TrackBar5"},
                 {TrackBar3, "TrackBar3"}, {Label5, "Label5"},       {Label6, "Label6"},
                 {Label7, "Label7"},       {Label9, "Label9"},       {CheckBox1, "CheckBox1"},
                 {CheckBox2, "CheckBox2"}, {CheckBox3, "CheckBox3"}, {CheckBox4, "CheckBox4"},
                 {Label11, "Label11"},     {Label12, "Label12"},     {Label13, "Label13"},
                 {Label14, "Label14"},     {Button1, "Button1"},     {Button2, "Button2"},
                 {Button3, "Button3"},     {UpDown1, "UpDown1"},     {ComboBox2, "ComboBox2"},
                 {Label3, "Label3"}};
    for (const auto& n : names)
        n.widget->setObjectName(QString::fromLatin1(n.name));
}

void TForm4::connectHandlers() {
    // Style list: a choice from the list, or typing, which leaves no selection.
    connect(ComboBox1, &QComboBox::activated, this, [this](int) { ComboBox1Change(); });
    connect(ComboBox1->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        if (ComboBox1->currentIndex() != -1) {
            const int cursor = ComboBox1->lineEdit()->cursorPosition();
            ComboBox1->setCurrentIndex(-1);  // also clears the text, which the user is typing
            ComboBox1->setEditText(text);
            ComboBox1->lineEdit()->setCursorPosition(cursor);
        }
        ComboBox1Change();
    });
    // Every change of a slider's position, by the user or by the program (a clamp to a new range
    // included), goes through its change handler.
    connect(TrackBar1, &QSlider::valueChanged, this, [this] { TrackBar1Change(); });
    connect(TrackBar2, &QSlider::valueChanged, this, [this] { TrackBar2Change(); });
    connect(TrackBar5, &QSlider::valueChanged, this, [this] { TrackBar5Change(); });
    connect(TrackBar3, &QSlider::valueChanged, this, [this] { TrackBar3Change(); });
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
    connect(CheckBox2, &QCheckBox::toggled, this, [this] { CheckBox2Click(); });
    connect(CheckBox3, &QCheckBox::toggled, this, [this] { CheckBox3Click(); });
    connect(CheckBox4, &QCheckBox::toggled, this, [this] { CheckBox4Click(); });
    connect(Label11, &TClickLabel::clicked, CheckBox2, &QCheckBox::toggle);
    connect(Label12, &TClickLabel::clicked, CheckBox3, &QCheckBox::toggle);
    connect(Label13, &TClickLabel::clicked, CheckBox1, &QCheckBox::toggle);
    connect(Label14, &TClickLabel::clicked, CheckBox4, &QCheckBox::toggle);
    connect(ComboBox2, &QComboBox::activated, this, [this](int) { ComboBox2Change(); });
    connect(UpDown1, &TUpDown::clicked, this, &TForm4::UpDown1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm4::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm4::Button3Click);
    connect(Image1, &TPictureButton::clicked, this, &TForm4::Image1Click);
    connect(Image3, &TPictureButton::clicked, this, &TForm4::Image1Click);
    connect(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
    connect(Label3, &TClickLabel::clicked, this, &TForm4::Label3Click);
    connect(Image2, &TPreviewImage::mouseDown, this, &TForm4::Image2MouseDown);
    connect(Image2, &TPreviewImage::mouseMove, this, [this](QPoint position) { Image2MouseMove(position); });
    connect(Image2, &TPreviewImage::mouseUp, this, [this] { Image2MouseUp(); });
    connect(Loadparameters1, &QAction::triggered, this, &TForm4::Loadparameters1Click);
    connect(Saveparameters1, &QAction::triggered, this, &TForm4::Saveparameters1Click);
    connect(Timer1, &TIntervalTimer::timeout, this, &TForm4::Timer1Timer);

    // Every change of a control that the settings hold, by the user or by the program, reaches the
    // settings model (after the control's own handler).
    const auto publish = [this] { publishSettings(); };
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, publish);
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, publish);
    for (QSlider* slider : {TrackBar1, TrackBar2, TrackBar5, TrackBar3})
        connect(slider, &QSlider::valueChanged, this, publish);
    for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4})
        connect(box, &QCheckBox::toggled, this, publish);
    connect(UpDown1, &TUpDown::positionChanged, this, publish);

    connect(&session_, &TDrawingSession::photoChanged, this, &TForm4::photoChanged);
    connect(&session_, &TDrawingSession::commandStarted, this, &TForm4::commandStarted);
    connect(&session_, &TDrawingSession::commandFinished, this, &TForm4::commandFinished);
    connect(&session_, &TDrawingSession::jobStarted, this, [this] {
        // A batch draws with the parameters confirmed at its start: the window stays out of the way.
        if (session_.batchWindowOpen()) hide();
    });
    connect(&session_, &TDrawingSession::jobFinished, this, &TForm4::drawingFinished);
    connect(&session_, &TDrawingSession::batchParametersWanted, this, &TForm4::showForBatchParameters);
    connect(&session_, &TDrawingSession::batchStopped, this, &TForm4::batchStopped);
}

void TForm4::publishSettings() {
    settings_.setDrawingOptions(drawingParameters());
    settings_.setPaperTexture(currentTexture_);
}

// ---------------------------------------------------------------------------------------------------
// The drawing parameters.

TDrawingParameters TForm4::drawingParameters() const {
    TDrawingParameters p;
    p.Style = ComboBox1->currentIndex();
    p.TrackBar1 = TrackBar1->value();
    p.TrackBar2 = TrackBar2->value();
    p.TrackBar5 = TrackBar5->value();
    p.TrackBar3 = TrackBar3->value();
    p.SoftenEdges = CheckBox2->isChecked();
    p.FrameOn = CheckBox1->isChecked();
    p.AddTexture = CheckBox3->isChecked();
    p.TextureNumber = UpDown1->position();
    p.TextureStrength = ComboBox2->currentIndex();
    p.AddText = CheckBox4->isChecked();
    p.FrameFillColour = settings_.settings().parameters.FrameFillColour;
    p.FrameLineColour = settings_.settings().parameters.FrameLineColour;
    return p;
}

DrawingSettings TForm4::drawingSettings() const {
    return session_.drawingSettings();
}

void TForm4::ComboBox1Change() {
    const int s = ComboBox1->currentIndex();
    if (s < 0 || s >= kStyleCount) return;
    setLabelText(Label1, SliderLabels_[s].label1);
    setLabelText(Label2, SliderLabels_[s].label2);
    setLabelText(Label4, SliderLabels_[s].label4);
    setLabelText(Label8, SliderLabels_[s].label8);
    if (s == dsPainting3) {
        // The position first, while the old range still holds it: narrowing the range first would
        // clamp the previous style's value (227, say) to 10 and store that into this style's preset.
        TrackBar2->setValue(StylePresets_[dsPainting3].TrackBar2);
    }
    // Otherwise the position stays until the preview run brings the style's preset.
    setSliderRange(TrackBar1, sliderRange(s, SliderRow::TrackBar1));
    setSliderRange(TrackBar2, sliderRange(s, SliderRow::TrackBar2));
    setSliderRange(TrackBar5, sliderRange(s, SliderRow::TrackBar5));
    setSliderRange(TrackBar3, sliderRange(s, SliderRow::TrackBar3));
    RearmPreview();
}

void TForm4::sliderChanged(QSlider* slider, std::int32_t TStylePreset::*field, QLabel* valueLabel) {
    const int s = ComboBox1->currentIndex();
    if (s >= 0 && s < kStyleCount) StylePresets_[s].*field = slider->value();
    RearmPreview();
    setLabelText(valueLabel, QString::number(slider->value()));
}

void TForm4::TrackBar1Change() {
    sliderChanged(TrackBar1, &TStylePreset::TrackBar1, Label5);
}
void TForm4::TrackBar2Change() {
    sliderChanged(TrackBar2, &TStylePreset::TrackBar2, Label6);
}
void TForm4::TrackBar5Change() {
    sliderChanged(TrackBar5, &TStylePreset::TrackBar5, Label7);
}
void TForm4::TrackBar3Change() {
    sliderChanged(TrackBar3, &TStylePreset::TrackBar3, Label9);
}

void TForm4::FormActivate() {
    if (ComboBox1->currentIndex() == -1) {
        ComboBox1->setCurrentIndex(dsPencilSketch);
        ComboBox1Change();
    }
    // Selecting the normal strength is not a change the user made: no handler runs.
    if (ComboBox2->currentIndex() == -1) ComboBox2->setCurrentIndex(tsNormal);
}

void TForm4::CheckBox3Click() {
    ComboBox2->setEnabled(CheckBox3->isChecked());
    RearmPreview();
}

void TForm4::UpDown1Click() {
    const int n = UpDown1->position();
    currentTexture_ = std::make_shared<const Bitmap>(
        DrawingResources::builtin().paperTextures[static_cast<std::size_t>(n)]);
    publishSettings();
    setLabelText(Label12, QStringLiteral("Texture ") + QString::number(n + 1) + QStringLiteral("  "));
    RearmPreview();
}

void TForm4::Button2Click() {
    CheckBox1->setChecked(true);
    // Modal; the window keeper stacks it above this window, which stays on top.
    emit framesWindowRequested();
}

void TForm4::Button3Click() {
    CheckBox4->setChecked(true);
    emit textWindowRequested();
}

void TForm4::Label3Click() {
    QDesktopServices::openUrl(QUrl(productWebAddress()));
    close();
}

// ---------------------------------------------------------------------------------------------------
// Starting a drawing.

void TForm4::Image1Click() {
    // In batch mode the window was shown for the whole batch: the button only confirms.
    if (session_.batchWindowOpen()) {
        close();
        return;
    }
    session_.requestZoomReset();
    if (!session_.isBusy()) session_.setDrawingTimer(200);
    hide();
}

// ---------------------------------------------------------------------------------------------------
// Language, showing and activation.

void TForm4::replaceStyleEntry(int k, const QString& name) {
    const bool selected = ComboBox1->currentIndex() == k;
    ComboBox1->setItemText(k, name);
    if (selected) ComboBox1->setCurrentIndex(-1);
}

void TForm4::replaceStrengthEntry(int k, const QString& name) {
    const bool selected = ComboBox2->currentIndex() == k;
    ComboBox2->setItemText(k, name);
    if (selected) ComboBox2->setCurrentIndex(-1);
}

void TForm4::retranslate(Language language) {
    language_ = language;
    const auto text = [language](const char* key) { return caption(language, key); };
    setWindowTitle(text("TForm4.Caption"));
    for (int s = 0; s < kStyleCount; ++s)
        SliderLabels_[static_cast<std::size_t>(s)] = sliderCaptions(language, s);
    setLabelText(Label10, text("TForm4.Label10"));
    setLabelText(Label11, text("TForm4.Label11"));
    setLabelText(Label12, text("TForm4.Label12"));
    setLabelText(Label13, text("TForm4.Label13"));
    setLabelText(Label14, text("TForm4.Label14"));
    Image3->setVisible(language == Language::English);
    Image1->setVisible(language == Language::French);
    ComboBox1->lineEdit()->setPlaceholderText(text("TForm4.ComboBox1.Text"));
    for (int s = 0; s < kStyleCount; ++s)
        replaceStyleEntry(s, styleName(language, s));
    ComboBox2->setPlaceholderText(text("TForm4.ComboBox2.Text"));
    for (int k = 0; k < 3; ++k)
        replaceStrengthEntry(k, textureStrengthName(language, k));
    // Every entry was replaced, so neither list has a selection now: this brings back the pencil
    // sketch with its captions, and normal strength.
    FormActivate();
    QString hint = text("TForm4.Label3.Hint");
    if (language == Language::French) hint += productWebSiteName();
    Label3->setToolTip(hint);
    Loadparameters1->setText(text("TForm4.Loadparameters1"));
    Saveparameters1->setText(text("TForm4.Saveparameters1"));
    const QString filter = dialogNameFilter(text("TForm4.Dialogs.Filter"));
    OpenDialog1->setNameFilter(filter);
    SaveDialog1->setNameFilter(filter);
    OpenDialog1->setWindowTitle(Loadparameters1->text());
    SaveDialog1->setWindowTitle(Saveparameters1->text());
}

void TForm4::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (event->spontaneous()) return;
    if (!shownBefore_) {
        shownBefore_ = true;
        centreOverMainWindow();
    }
    setPreviewTimer(700);
}

void TForm4::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    if (!waitingForBatch_) return;
    // The start button confirmed the batch's parameters. Queued: the window finishes hiding before it
    // may be made non-modal again.
    waitingForBatch_ = false;
    QTimer::singleShot(0, this, [this] {
        setWindowModality(Qt::NonModal);
        session_.confirmBatchParameters();
    });
}

void TForm4::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TForm4::centreOverMainWindow() {
    if (!parentWidget()) return;
    const QRect main = parentWidget()->frameGeometry();
    QRect mine = frameGeometry();
    mine.moveCenter(main.center());
    move(mine.topLeft());
}

// ---------------------------------------------------------------------------------------------------
// What the session says.

void TForm4::photoChanged(PhotoChange why) {
    switch (why) {
        case PhotoChange::Opened:
        case PhotoChange::Pasted:
            previewReset();
            break;
        case PhotoChange::Resized:
            previewCropAfterResize();
            if (isVisible()) setPreviewTimer(200);
            break;
        case PhotoChange::Dropped:
        case PhotoChange::Reverted:
            if (isVisible()) setPreviewTimer(200);
            break;
        case PhotoChange::Loaded:
        case PhotoChange::BatchOpened:
            break;
    }
}

void TForm4::commandStarted() {
    // Hidden while the command runs, as during a drawing, so the filter reports progress and polls
    // the cancel flag.
    hiddenForCommand_ = isVisible();
    hide();
}

void TForm4::commandFinished(SourceCommand command, bool applied) {
    const bool shownBefore = std::exchange(hiddenForCommand_, false);
    // After a cancelled simplify the window comes back with its preview; after a cancelled contrast it
    // stays hidden until the user asks for it.
    if (!applied && command != SourceCommand::Simplify) return;
    setPreviewTimer(300);
    if (shownBefore) show();
}

void TForm4::drawingFinished(const TJobEnd& end) {
    // Back from wherever it is, minimised included; a batch goes on without it.
    if (end.drawn && !session_.batchWindowOpen()) bringBack(this);
}

void TForm4::showForBatchParameters() {
    // The parameters for the whole batch: this window, modal (a window's modality takes effect when
    // it is shown); its start button closes it.
    hide();
    waitingForBatch_ = true;
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
}

void TForm4::batchStopped() {
    if (waitingForBatch_) {
        waitingForBatch_ = false;
        hide();
        setWindowModality(Qt::NonModal);
    }
    hide();
}

void TForm4::showMessage(const QString& text) {
    QMessageBox::warning(isVisible() ? this : nullptr, QStringLiteral("Graphitorium"), text);
}

}  // namespace gr