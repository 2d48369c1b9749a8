// The print preview window: construction, the printer choice, the placement handlers, the page
// picture and printing.

#include "ui/printing/print_window.h"

#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <exception>
#include <span>

#include "engine/codecs/picture_file.h"
#include "ui/session/drawing_session.h"
#include "ui/session/save_naming.h"
#include "ui/widgets/interval_timer.h"
#include "ui/widgets/qt_pictures.h"
#include "ui/widgets/tiled_background.h"
#include "ui/widgets/up_down.h"
#include "ui/widgets/window_font.h"

namespace gr {

namespace {

// The window cannot be resized, so pagePictureRect works from fixed numbers: a portrait page
// picture, 130 wide, gets left = (456 - 180 - 130) / 2 + 180 = 253.
constexpr int kClientWidth = 456;
constexpr int kClientHeight = 329;
// PDF pages are laid out at 600 dots per inch: on a 96-dpi screen a drawing pixel becomes 6 x 6 page
// pixels at scale 100, as on a common laser printer.
constexpr int kPdfResolution = 600;
// In milliseconds. Handlers that change only the offsets or the scale do not redraw; this tick
// shows their effect.
constexpr int kRefreshInterval = 500;

// The labels sit at fixed positions with no layout to size them, so a longer caption would be cut
// off without adjustSize.
void setLabelText(QLabel* label, const QString& text) {
    label->setText(text);
    label->adjustSize();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The page picture.

TPagePicture::TPagePicture(QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the widget before a paint event, so paintEvent has to cover the whole
    // area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Takes the image by value so a caller can move it in. update() only schedules the repaint, and
// several calls before it are merged into one.
void TPagePicture::setPicture(QImage picture) {
    picture_ = std::move(picture);
    update();
}

void TPagePicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Covers what the picture does not reach, including the whole widget while no picture has been
    // set.
    painter.fillRect(rect(), Qt::white);
    painter.drawImage(0, 0, picture_);
}

// ---------------------------------------------------------------------------------------------------
// Construction.

TForm6::TForm6(TDrawingSession& session, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      session_(session),
      printer_(QPrinter::HighResolution) {
    setObjectName(QStringLiteral("TForm6"));
    setFont(windowFont());
    setFixedSize(kClientWidth, kClientHeight);
    // Slightly translucent, where the window system can show it.
    setWindowOpacity(245.0 / 255.0);
    // The order matters: the handlers are connected after the initial values are set, so filling
    // the controls raises none of them, and the printer choice below writes its name into Memo1,
    // which must exist by then.
    buildControls();
    connectHandlers();

    // The system's default printer, else the first one there is, else a PDF file: a machine without
    // any printer still prints.
    const QPrinterInfo standard = QPrinterInfo::defaultPrinter();
    const QStringList names = QPrinterInfo::availablePrinterNames();
    if (!standard.isNull())
        selectPrinter(standard.printerName());
    else if (!names.isEmpty())
        selectPrinter(names.first());
    else
        selectPdf();

    // Created last, so that a tick finds the controls and the printer ready. It runs while the
    // window is hidden too; Timer1Timer decides what to do then.
    Timer1 = new TIntervalTimer(this);
    connect(Timer1, &TIntervalTimer::timeout, this, &TForm6::Timer1Timer);
    Timer1->setInterval(kRefreshInterval);
}

TForm6::~TForm6() = default;

void TForm6::buildControls() {
    Client = new TTiledBackground(QStringLiteral("background.png"), QColor(223, 223, 223), this);
    Client->setObjectName(QStringLiteral("Client"));
    Client->setGeometry(0, 0, kClientWidth, kClientHeight);

    // The page's shadow first, so the page lies over it.
    Shape1 = new QWidget(Client);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setAutoFillBackground(true);
    QPalette silver = Shape1->palette();
    silver.setColor(QPalette::Window, QColor(192, 192, 192));
    Shape1->setPalette(silver);
    Image1 = new TPagePicture(Client);
    Image1->setObjectName(QStringLiteral("Image1"));

    Label6 = place(new QLabel(Client), "Label6", 8, 7);
    Memo1 = place(new QLineEdit(Client), "Memo1", 8, 26);
    Memo1->resize(143, 22);
    // The field only displays the printer's name; the event filter turns a click or a key in it
    // into a call of BitBtn1Click.
    Memo1->setReadOnly(true);
    Memo1->setText(QStringLiteral("Imprimante par d\u00e9faut"));
    Memo1->installEventFilter(this);
    BitBtn1 = place(new QPushButton(QStringLiteral("..."), Client), "BitBtn1", 152, 26);
    BitBtn1->resize(25, 24);

    OrientationBox = place(new QGroupBox(QStringLiteral("Orientation "), Client), "OrientationBox", 8, 60);
    OrientationBox->resize(169, 40);
    // Both orientation buttons are children of Client, not of the box, so their coordinates are
    // the window's. They are created after OrientationBox to lie above it.
    RadioButton4 = place(new QRadioButton(Client), "RadioButton4", 18, 75);
    RadioButton5 = place(new QRadioButton(Client), "RadioButton5", 90, 75);
    // Checking one button of a group clears the others, so setOrientation and the offset handlers
    // only ever check a button and never clear one.
    orientationGroup_ = new QButtonGroup(this);
    orientationGroup_->addButton(RadioButton4);
    orientationGroup_->addButton(RadioButton5);

    GroupBox1 = place(new QGroupBox(Client), "GroupBox1", 8, 114);
    GroupBox1->resize(169, 201);
    RadioButton1 = place(new QRadioButton(GroupBox1), "RadioButton1", 11, 24);
    RadioButton2 = place(new QRadioButton(GroupBox1), "RadioButton2", 11, 47);
    RadioButton3 = place(new QRadioButton(GroupBox1), "RadioButton3", 11, 70);
    // Matches the starting values below: offsets 0 and scale 100.
    RadioButton2->setChecked(true);
    placementGroup_ = new QButtonGroup(this);
    for (QRadioButton* b : {RadioButton1, RadioButton2, RadioButton3})
        placementGroup_->addButton(b);
    Label2 = place(new QLabel(QStringLiteral("X :    "), GroupBox1), "Label2", 14, 93);
    Label3 = place(new QLabel(QStringLiteral("0"), GroupBox1), "Label3", 45, 93);
    Label5 = place(new QLabel(QStringLiteral("Y :     "), GroupBox1), "Label5", 86, 93);
    Label4 = place(new QLabel(QStringLiteral("0"), GroupBox1), "Label4", 117, 93);
    // These two numbers change later through plain setText, so they get a fixed width now; a label
    // sized for "0" would cut off "-200".
    for (QLabel* value : {Label3, Label4})
        value->resize(36, value->sizeHint().height());
    UpDown2 = place(new TUpDown(GroupBox1), "UpDown2", 11, 112);
    UpDown3 = place(new TUpDown(GroupBox1), "UpDown3", 82, 112);
    for (TUpDown* offset : {UpDown2, UpDown3}) {
        offset->resize(66, 24);
        offset->setRange(-kMaximumOffset, kMaximumOffset);
        offset->setPosition(0);
    }
    Label1 = place(new QLabel(GroupBox1), "Label1", 11, 149);
    // Edit1 and UpDown1 show the same scale and must start equal. The position in UpDown1 is the
    // one placement() reads.
    Edit1 = place(new QLineEdit(QStringLiteral("100%"), GroupBox1), "Edit1", 11, 169);
    Edit1->resize(95, 19);
    UpDown1 = place(new TUpDown(GroupBox1), "UpDown1", 105, 169);
    UpDown1->resize(44, 19);
    UpDown1->setRange(kMinimumScale, kMaximumScale);
    UpDown1->setPosition(100);

    Button2 = place(new QPushButton(QStringLiteral("OK"), Client), "Button2", 232, 290);
    Button3 = place(new QPushButton(Client), "Button3", 329, 290);
    for (QPushButton* b : {Button2, Button3})
        b->resize(81, 25);
}

// The radio buttons are connected through clicked, which setChecked does not emit. Handlers may
// therefore check buttons without calling one another, and code that wants a handler's effect has
// to call it directly. RadioButton3 has no handler: choosing it keeps the current scale and
// offsets.
void TForm6::connectHandlers() {
    connect(BitBtn1, &QPushButton::clicked, this, &TForm6::BitBtn1Click);
    connect(RadioButton4, &QRadioButton::clicked, this, &TForm6::RadioButton4Click);
    connect(RadioButton5, &QRadioButton::clicked, this, &TForm6::RadioButton5Click);
    connect(RadioButton1, &QRadioButton::clicked, this, &TForm6::RadioButton1Click);
    connect(RadioButton2, &QRadioButton::clicked, this, &TForm6::RadioButton2Click);
    connect(UpDown1, &TUpDown::clicked, this, &TForm6::UpDown1Click);
    connect(UpDown2, &TUpDown::clicked, this, &TForm6::UpDown2Click);
    connect(UpDown3, &TUpDown::clicked, this, &TForm6::UpDown3Click);
    // Every change of the text, typed or set by a handler.
    connect(Edit1, &QLineEdit::textChanged, this, &TForm6::Edit1Change);
    connect(Button2, &QPushButton::clicked, this, &TForm6::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm6::Button3Click);
}

void TForm6::retranslate(Language language) {
    // Kept for the messages and the PDF caption, which are looked up later.
    language_ = language;
    const auto text = [language](const char* key) { return caption(language, key); };
    setWindowTitle(text("TForm6.Caption"));
    setLabelText(Label6, text("TForm6.Label6"));
    setLabelText(Label1, text("TForm6.Label1"));
    Button2->setText(text("TForm6.Button2"));
    Button3->setText(text("TForm6.Button3"));
    RadioButton4->setText(text("TForm6.RadioButton4"));
    RadioButton5->setText(text("TForm6.RadioButton5"));
    GroupBox1->setTitle(text("TForm6.GroupBox1"));
    RadioButton1->setText(text("TForm6.RadioButton1"));
    RadioButton2->setText(text("TForm6.RadioButton2"));
    RadioButton3->setText(text("TForm6.RadioButton3"));
    for (QRadioButton* b : {RadioButton4, RadioButton5, RadioButton1, RadioButton2, RadioButton3})
        b->adjustSize();
    // The French switch puts both offsets in use back to 0; the spins keep their positions, so the
    // next click on an arrow continues from there.
    if (language == Language::French) {
        Label3->setText(QStringLiteral("0"));
        Label4->setText(QStringLiteral("0"));
    }
    // The PDF entry's name is a translated caption, so it is written again in the new language.
    showPrinterName();
}

// ---------------------------------------------------------------------------------------------------
// The printer.

bool TForm6::printsToPdf() const {
    // The printer object's format is the only record of the choice, so a change made inside the
    // print dialog is seen here at once.
    return printer_.outputFormat() == QPrinter::PdfFormat;
}

void TForm6::selectPrinter(const QString& name) {
    printer_.setOutputFormat(QPrinter::NativeFormat);
    printer_.setPrinterName(name);
    // Reading the name back shows whether the printer object accepted it. An empty, refused or
    // invalid printer ends in PDF output, so a usable target is selected either way.
    if (name.isEmpty() || printer_.printerName() != name || !printer_.isValid()) {
        selectPdf();
        return;
    }
    showPrinterName();
}

// Leaves pdfFileName_ alone, so a file chosen earlier is still remembered. The resolution feeds
// measures(), and through it both the preview and the printed size.
void TForm6::selectPdf() {
    printer_.setOutputFormat(QPrinter::PdfFormat);
    printer_.setResolution(kPdfResolution);
    showPrinterName();
}

void TForm6::showPrinterName() {
    if (printsToPdf()) {
        Memo1->setText(caption(language_, "TForm6.SaveAsPdf"));
        Memo1->setToolTip(pdfFileName_);
    } else {
        Memo1->setText(printer_.printerName());
        Memo1->setToolTip(QString());
    }
    // Scrolls a name longer than the field back to its beginning.
    Memo1->setCursorPosition(0);
}

// Keeps the printer and the radio buttons in step. The page layout set here is what measures() and
// pagePicture() read, so callers redraw afterwards.
void TForm6::setOrientation(QPageLayout::Orientation orientation) {
    printer_.setPageOrientation(orientation);
    QRadioButton* button = orientation == QPageLayout::Landscape ? RadioButton5 : RadioButton4;
    button->setChecked(true);
}

void TForm6::BitBtn1Click() {
    // The platform's dialog owned by the main window. Its list ends with the PDF output, which asks
    // for the file there.
    QPrintDialog dialog(&printer_, parentWidget());
    // The dialog works directly on printer_. Only a single page is ever printed, so the selection,
    // range and current-page choices are switched off.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (printsToPdf()) printer_.setOutputFileName(pdfFileName_);
    if (dialog.exec() == QDialog::Accepted) {
        // With PDF chosen, the file is remembered for print(), and the resolution is set again
        // because the sizes on the page are computed from it.
        if (printsToPdf()) {
            pdfFileName_ = printer_.outputFileName();
            printer_.setResolution(kPdfResolution);
        }
    }
    // The dialog may have turned the page: the buttons follow the printer.
    setOrientation(printer_.pageLayout().orientation());
    showPrinterName();
    FormActivate();
}

bool TForm6::eventFilter(QObject* watched, QEvent* event) {
    // A click or any key in the printer's name opens the printer setup.
    if (watched == Memo1 &&
        (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyPress)) {
        BitBtn1Click();
        // Consumes the event, so the line edit does not handle it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------
// Measures and the page picture.

PageMeasures TForm6::measures() const {
    // Measured afresh on each call, since the printer, the orientation and the drawing can all
    // change between calls. The page is the printable area in printer pixels, without the margins.
    PageMeasures m;
    m.drawingWidth = session_.ResultWidth();
    m.drawingHeight = session_.ResultHeight();
    const int dpi = printer_.resolution();
    const QRect page = printer_.pageLayout().paintRectPixels(dpi);
    m.pageWidth = page.width();
    m.pageHeight = page.height();
    // Whole-number division: 600 dpi over a 96-dpi screen gives 6, not 6.25. The lower bound of 1
    // keeps the divisor from being 0.
    m.rx = dpi / std::max(1, logicalDpiX());
    m.ry = dpi / std::max(1, logicalDpiY());
    return m;
}

Placement TForm6::placement() const {
    // The offsets are the numbers the labels show, which the French switch may have reset while the
    // spins kept their positions.
    Placement p;
    // Taken from the spin, not from Edit1, so text that is not a number leaves the last valid
    // scale in force.
    p.scale = UpDown1->position();
    p.offsetX = Label3->text().toInt();
    p.offsetY = Label4->text().toInt();
    return p;
}

PagePictureSize TForm6::pagePicture() const {
    // The orientation comes from the printer's layout, not from the buttons. A landscape page of
    // 6600 x 4800 gives r = 72, hence a picture 13000 / 72 = 180 wide and 130 high.
    const PageMeasures m = measures();
    return gr::pagePictureSize(m.pageWidth, m.pageHeight,
                               printer_.pageLayout().orientation() == QPageLayout::Landscape);
}

// Rebuilds the page picture from scratch: measures the page, places the picture and its shadow,
// then paints the drawing onto a white page. It keeps no state between calls, so it can be called
// after any change.
void TForm6::FormActivate() {
    // A printer that vanished or a page that cannot be measured leaves the picture as it was.
    try {
        const PageMeasures m = measures();
        const PagePictureSize size = pagePicture();
        const PageRect box = pagePictureRect(Client->width(), Client->height(), size);
        Image1->setGeometry(box.left, box.top, box.width, box.height);
        Shape1->setGeometry(box.left + 7, box.top + 7, box.width, box.height);
        // A side of 0 would make a null image, which cannot be painted on.
        QImage page(std::max(1, size.width), std::max(1, size.height), QImage::Format_RGB32);
        page.fill(Qt::white);
        // The drawing as the main window shows it: an image over the result's own rows.
        const QImage drawing = sharedDisplayImage(session_.result());
        // Without a drawing the page stays blank.
        if (!drawing.isNull()) {
            // For a 600 x 800 drawing on a 4800 x 6600 page, with rx and ry 6 and scale 100, the
            // picture is 130 x 178 and the drawing gets 96 x 126 at (17, 26). Parts beyond the
            // page are clipped by the image.
            const PageRect r = previewRect(m, placement(), size);
            QPainter painter(&page);
            painter.drawImage(QRect(r.left, r.top, r.width, r.height), drawing);
        }
        // The painter's block has ended by now; an image must not be moved away while a painter is
        // still active on it.
        Image1->setPicture(std::move(page));
    } catch (const std::exception&) {
    }
}

void TForm6::Timer1Timer() {
    // "Full page" is worked out again on each tick, even while the window is hidden, so the scale
    // follows a new drawing, printer or orientation.
    if (RadioButton1->isChecked()) RadioButton1Click();
    // Only a shown window has a picture to keep current.
    if (isVisible()) FormActivate();
}

void TForm6::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    centreOverMainWindow();
    // The page turns with the drawing: landscape for a drawing wider than high.
    const PageMeasures m = measures();
    // A square drawing counts as portrait.
    const bool landscape = m.drawingHeight < m.drawingWidth;
    QRadioButton* button = landscape ? RadioButton5 : RadioButton4;
    if (!button->isChecked()) {
        // setChecked does not emit clicked, so the handler is called by hand to turn the printer's
        // page too.
        button->setChecked(true);
        landscape ? RadioButton5Click() : RadioButton4Click();
    } else {
        // The right button may be checked while the printer still has the other orientation, so
        // the printer is set in this case as well.
        setOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
    FormActivate();
}

void TForm6::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The event also arrives when the window loses activation, hence the second test.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TForm6::centreOverMainWindow() {
    if (!parentWidget()) return;
    // frameGeometry includes the title bar and borders, and move() places that same outer corner,
    // so the whole frame is centred.
    QRect mine = frameGeometry();
    mine.moveCenter(parentWidget()->frameGeometry().center());
    move(mine.topLeft());
}

// ---------------------------------------------------------------------------------------------------
// Placement.

void TForm6::RadioButton4Click() {
    // The page must be turned before FormActivate measures it.
    setOrientation(QPageLayout::Portrait);
    FormActivate();
}

void TForm6::RadioButton5Click() {
    setOrientation(QPageLayout::Landscape);
    FormActivate();
}

void TForm6::RadioButton1Click() {
    Label3->setText(QStringLiteral("0"));
    Label4->setText(QStringLiteral("0"));
    // Labels and spins are reset together: the labels hold the offsets in use, the spins the point
    // the next arrow click continues from.
    UpDown2->setPosition(0);
    UpDown3->setPosition(0);
    // For a 600 x 800 drawing on a 4800 x 6600 page with ry 6: 660000 / 4800 = 137, less 5 gives
    // 132.
    UpDown1->setPosition(fullPageScale(measures()));
    // Raises Edit1Change when the text differs, which parses the number and sets the same position
    // again.
    Edit1->setText(QString::number(UpDown1->position()) + QLatin1Char('%'));
}

// Centres the drawing by clearing both offsets; the scale stays as it is.
void TForm6::RadioButton2Click() {
    Label3->setText(QStringLiteral("0"));
    Label4->setText(QStringLiteral("0"));
    UpDown2->setPosition(0);
    UpDown3->setPosition(0);
}

void TForm6::UpDown1Click() {
    // Leaves "full page" first; otherwise the next timer tick would work out the scale again and
    // undo the step.
    RadioButton3->setChecked(true);
    Edit1->setText(QString::number(UpDown1->position()) + QLatin1Char('%'));
}

void TForm6::UpDown2Click() {
    RadioButton3->setChecked(true);
    // The label is what placement() reads, so the new offset counts only once it is written here.
    Label3->setText(QString::number(UpDown2->position()));
}

void TForm6::UpDown3Click() {
    RadioButton3->setChecked(true);
    Label4->setText(QString::number(UpDown3->position()));
}

void TForm6::Edit1Change() {
    const QString text = Edit1->text();
    const std::optional<long long> scale = parseScaleText(text.toStdString());
    if (!scale) {
        // The scale keeps its value; the text stays for the user to correct.
        showError(caption(language_, "TForm6.ScaleNotANumber").arg(text));
        return;
    }
    // The text is not rewritten to the clamped value, so typing can go on: 200 passes through 2,
    // held as 5, then 20, then 200.
    UpDown1->setPosition(clampScale(*scale));
}

// ---------------------------------------------------------------------------------------------------
// Printing.

void TForm6::paintPage(QPainter& painter, const QImage& drawing, const PageRect& rect, const QSize& page) {
    painter.fillRect(QRect(QPoint(0, 0), page), Qt::white);
    // The drawing is usually enlarged several times to printer pixels; this asks for interpolation
    // instead of hard pixel blocks.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRect(rect.left, rect.top, rect.width, rect.height), drawing);
}

void TForm6::Button2Click() {
    if (session_.isBusy()) return;
    QImage drawing;
    try {
        drawing = toDisplayImage(session_.resultPicture());
    } catch (const std::bad_alloc&) {
        showError(caption(language_, "TForm6.PrintFailed").arg(QStringLiteral("not enough memory")));
        return;
    }
    // print() reports its own failures and returns nothing, so the window closes after a cancelled
    // or failed print too. Only the two early returns above keep it open.
    print(drawing);
    close();
}

void TForm6::print(const QImage& drawing) {
    const PageMeasures m = measures();
    // The 600 x 800 drawing on a 4800 x 6600 page, at scale 100 with rx and ry 6, becomes 3384 x
    // 4512 (94 % of 3600 x 4800) at (708, 1044).
    const PageRect rect = printedRect(m, placement(), pagePicture());
    const QSize page(m.pageWidth, m.pageHeight);
    const QString& file = session_.currentFileName();
    // Serves as the print job's name, the PDF's title and the base of the suggested PDF file name.
    const QString title = proposedSaveName(file);

    if (!printsToPdf()) {
        printer_.setDocName(title);
        QPainter painter;
        if (!painter.begin(&printer_)) {
            showError(caption(language_, "TForm6.PrintFailed").arg(printer_.printerName()));
            return;
        }
        paintPage(painter, drawing, rect, page);
        painter.end();  // ends the job, sending the page
        return;
    }

    QString path = pdfFileName_;
    if (path.isEmpty()) {
        // No file was chosen in the printer setup: ask for one, next to the photo.
        QFileDialog dialog(this);
        dialog.setObjectName(QStringLiteral("PdfDialog"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(dialogNameFilter(caption(language_, "TForm6.PdfDialog.Filter")));
        dialog.setDefaultSuffix(QStringLiteral("pdf"));
        if (!file.isEmpty()) dialog.setDirectory(QFileInfo(file).absolutePath());
        // completeBaseName drops only the last suffix, so "a.b.jpg" becomes "a.b.pdf".
        dialog.selectFile(QFileInfo(title).completeBaseName() + QStringLiteral(".pdf"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
        // Only the local path is set; pdfFileName_ stays empty, so the next print asks again.
        path = dialog.selectedFiles().first();
    } else if (QFileInfo::exists(path)) {
        // Asked only for a file remembered from the printer setup, since the save dialog confirms
        // an overwrite itself. Cancel is the default button.
        const auto answer = QMessageBox::warning(this, QApplication::applicationName(),
                                                 caption(language_, "TForm1.OverwriteQuestion"),
                                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer != QMessageBox::Ok) return;
    }

    // The page is made in memory and written whole: a failure leaves any earlier file as it was.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // Writer and painter live in their own block, so the document is complete before the
        // buffer is read.
        QPdfWriter writer(&buffer);
        // Resolution and layout must equal the printer's, because rect and page were computed from
        // them; other values would shift and resize the drawing.
        writer.setResolution(printer_.resolution());
        writer.setPageLayout(printer_.pageLayout());
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Graphitorium"));
        QPainter painter;
        if (!painter.begin(&writer)) {
            showError(caption(language_, "TForm6.PrintFailed").arg(path));
            return;
        }
        paintPage(painter, drawing, rect, page);
        painter.end();
    }
    const QByteArray& bytes = buffer.data();
    try {
        // The span only points into the buffer's bytes, which stay alive until the function
        // returns.
        writeFileAtomically(QFile::encodeName(path).toStdString(),
                            std::span(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                      static_cast<std::size_t>(bytes.size())));
    } catch (const std::exception& e) {
        showError(failureMessage(language_, e));
    }
}

void TForm6::showError(const QString& message) {
    // With this window hidden, the message belongs to the main window instead.
    QMessageBox::critical(isVisible() ? static_cast<QWidget*>(this) : parentWidget(),
                          QApplication::applicationName(), message);
}

}  // namespace gr
