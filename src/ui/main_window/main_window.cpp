// The main window's construction, menus, language, layout hooks, keys, drops and the command line.

#include "ui/main_window/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "engine/codecs/picture_file.h"
#include "engine/parameters/parameter_file.h"
#include "engine/parameters/settings_table.h"
#include "ui/lang/language.h"
#include "ui/settings/settings_model.h"
#include "ui/widgets/interface_pictures.h"
#include "ui/widgets/qt_pictures.h"
#include "ui/widgets/window_stack.h"

namespace gr {

namespace {

QKeySequence keys(QKeyCombination combination) {
    return QKeySequence(combination);
}

}  // namespace

TForm1::TForm1(TDrawingSession& session, TSettingsModel& settings)
    : QMainWindow(nullptr), session_(session), settings_(settings) {
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(caption(Language::English, "TForm1.Caption"));
    setWindowIcon(QIcon(QStringLiteral(":/ui/icon.png")));
    // FormConstrainedResize: no smaller than 640 x 400, no maximum.
    setMinimumSize(640, 400);

    buildMenus();
    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    Client->setAutoFillBackground(true);
    QPalette white = Client->palette();
    white.setColor(QPalette::Window, Qt::white);
    Client->setPalette(white);
    setCentralWidget(Client);
    Client->installEventFilter(this);
    buildToolBar();
    buildStatusBar();
    buildBoxes();

    Timer1 = new TIntervalTimer(this);
    Timer2 = new TIntervalTimer(this);
    Timer3 = new TIntervalTimer(this);
    connect(Timer1, &TIntervalTimer::timeout, this, &TForm1::Timer1Timer);
    connect(Timer2, &TIntervalTimer::timeout, this, &TForm1::Timer2Timer);
    connect(Timer3, &TIntervalTimer::timeout, this, &TForm1::Timer3Timer);

    OpenPictureDialog1 = new QFileDialog(this);
    OpenPictureDialog1->setObjectName(QStringLiteral("OpenPictureDialog1"));
    OpenPictureDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenPictureDialog1->setFileMode(QFileDialog::ExistingFile);
    SavePictureDialog1 = new QFileDialog(this);
    SavePictureDialog1->setObjectName(QStringLiteral("SavePictureDialog1"));
    SavePictureDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SavePictureDialog1->setFileMode(QFileDialog::AnyFile);
    // The overwrite question is asked by the save command itself, after it has settled the extension.
    SavePictureDialog1->setOption(QFileDialog::DontConfirmOverwrite, true);

    // The session's document and jobs, shown here.
    connect(&session_, &TDrawingSession::photoChanged, this, &TForm1::photoShown);
    connect(&session_, &TDrawingSession::sourceChanged, this, &TForm1::showSource);
    connect(&session_, &TDrawingSession::resultChanged, this, &TForm1::showResult);
    connect(&session_, &TDrawingSession::resultAreaUpdated, this,
            [this](const QRect& area) { Image2->updateArea(session_.resultPicture(), area); });
    connect(&session_, &TDrawingSession::jobStarted, this, &TForm1::drawingStarted);
    connect(&session_, &TDrawingSession::progress, this, &TForm1::ReportProgress);
    connect(&session_, &TDrawingSession::jobFinished, this, &TForm1::drawingFinished);
    connect(&session_, &TDrawingSession::commandFinished, this, &TForm1::sourceCommandFinished);
    connect(&session_, &TDrawingSession::failed, this, &TForm1::showError);
    connect(&session_, &TDrawingSession::drawingTimerRequested, this, &TForm1::startDrawingTimer);
    connect(&session_, &TDrawingSession::zoomResetRequested, this, &TForm1::resetZoomTo100);

    FormCreate();
    retranslate(language_);
}

TForm1::~TForm1() {
    qApp->removeEventFilter(this);
    session_.waitForJob();
}

void TForm1::FormCreate() {
    // Key preview: the window sees every key meant for any of its controls first.
    qApp->installEventFilter(this);

    const QCursor hand(QPixmap(QStringLiteral(":/ui/hand.png")));
    Image1->setCursor(hand);
    Image2->setCursor(hand);
    ZoomDirection = -1;
    ZoomRepeat = 1;

    // Only the left (source) box takes dropped files.
    ScrollBox1->setAcceptDrops(true);
    ScrollBox1->installEventFilter(this);

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect work = screen->availableGeometry();
        const int width = work.width() - 80;
        const int height = work.height() - 60;
        setGeometry(work.left() + (work.width() - width) / 2, work.top() + (work.height() - height) / 2,
                    width, height);
    }
    setWindowState(Qt::WindowMaximized);

    backgroundTile_ = fromQImage(interfaceImage(QStringLiteral("background.png")));
    stripe_ = QImage(QStringLiteral(":/ui/stripe.png"));

    // The session's photo and drawing: at start-up the sample photo and its drawing.
    Image1->setPicture(sharedDisplayImage(session_.source()));
    Image2->setPicture(sharedDisplayImage(session_.result()));

    Label2->hide();
    FullScreenShown = false;
    ProgressRedrawPending = false;
}

void TForm1::buildMenus() {
    auto* menus = new QWidget(this);
    auto* layout = new QVBoxLayout(menus);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MainMenu1 = new QMenuBar(menus);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    MainMenu2 = new QMenuBar(menus);
    MainMenu2->setObjectName(QStringLiteral("MainMenu2"));
    layout->addWidget(MainMenu1);
    layout->addWidget(MainMenu2);
    MainMenu2->hide();
    setMenuWidget(menus);

    File1 = MainMenu1->addMenu(QString());
    Openpicture1 = File1->addAction(QString(), keys(Qt::CTRL | Qt::Key_O), this, &TForm1::Openpicture1Click);
    Savepicture1 = File1->addAction(QString(), keys(Qt::CTRL | Qt::Key_S), this, &TForm1::Savepicture1Click);
    EnregistrerenfonddcranWindows1 = File1->addAction(QString(), keys(Qt::CTRL | Qt::Key_W), this,
                                                      &TForm1::EnregistrerenfonddcranWindows1Click);
    Batchprocessing1 =
        File1->addAction(QString(), keys(Qt::CTRL | Qt::Key_B), this, &TForm1::Batchprocessing1Click);
    // Printing is offered on every machine: without a printer the print window writes a PDF file.
    Imprimer1 = File1->addAction(QString(), keys(Qt::CTRL | Qt::Key_P), this, &TForm1::Imprimer1Click);
    Quit1 = File1->addAction(QString(), keys(Qt::CTRL | Qt::Key_Q), this, &TForm1::Quit1Click);
    N1 = File1->addAction(QString());  // a line of underscores: the menu's own separator
    Changelangage1 = File1->addMenu(QString());
    English1 = Changelangage1->addAction(QStringLiteral("&English"), keys(Qt::CTRL | Qt::ALT | Qt::Key_E),
                                         this, &TForm1::English1Click);
    Franais1 = Changelangage1->addAction(QStringLiteral("&Fran\u00e7ais"),
                                         keys(Qt::CTRL | Qt::ALT | Qt::Key_F), this, &TForm1::Franais1Click);

    Edit1 = MainMenu1->addMenu(QString());
    Improvesourceimage1 = Edit1->addMenu(QString());
    Redimensionnerlimagesource1 =
        Improvesourceimage1->addAction(QString(), this, &TForm1::Redimensionnerlimagesource1Click);
    Softensourceimage1 = Improvesourceimage1->addAction(QString(), this, &TForm1::Softensourceimage1Click);
    Augmenterlanettet1 = Improvesourceimage1->addAction(QString(), this, &TForm1::Augmenterlanettet1Click);
    Increasecoloursaturation1 =
        Improvesourceimage1->addAction(QString(), this, &TForm1::Increasecoloursaturation1Click);
    Increasebrightness1 = Improvesourceimage1->addAction(QString(), this, &TForm1::Increasebrightness1Click);
    Increasecontrast1 = Improvesourceimage1->addAction(QString(), this, &TForm1::Increasecontrast1Click);
    Rduirelebruit1 = Improvesourceimage1->addAction(QString(), this, &TForm1::Rduirelebruit1Click);
    Reverttooriginalsourceimage1 = Improvesourceimage1->addAction(QString(), keys(Qt::CTRL | Qt::Key_Z), this,
                                                                  &TForm1::Reverttooriginalsourceimage1Click);
    Reverttooriginalsourceimage1->setEnabled(false);  // until a file has been opened
    Copierledessindanslepressepapier1 = Edit1->addAction(QString(), keys(Qt::CTRL | Qt::Key_C), this,
                                                         &TForm1::Copierledessindanslepressepapier1Click);
    Colleruneimagedepuislepressepapier1 = Edit1->addAction(QString(), keys(Qt::CTRL | Qt::Key_V), this,
                                                           &TForm1::Colleruneimagedepuislepressepapier1Click);
    Ajoutdetexte1 = Edit1->addAction(QString());
    Ajoutdetexte1->setShortcut(keys(Qt::CTRL | Qt::Key_T));
    connect(Ajoutdetexte1, &QAction::triggered, this, [this] {
        if (!isBusy()) emit textWindowRequested();
    });
    Sketchit1 = Edit1->addAction(QString(), QKeySequence(Qt::Key_F10), this, &TForm1::Sketchit1Click);

    About1 = MainMenu1->addMenu(QString());
    About2 = About1->addAction(QString(), QKeySequence(Qt::Key_F1), this, &TForm1::About2Click);

    Canceloperation1 = MainMenu2->addAction(QString());
    connect(Canceloperation1, &QAction::triggered, this, &TForm1::Canceloperation1Click);

    // The main commands answer wherever the focus is within the program (the parameters window, say,
    // right after a drawing), not only in this window.
    makeApplicationWide({Openpicture1, Savepicture1, EnregistrerenfonddcranWindows1, Batchprocessing1,
                         Imprimer1, Quit1, English1, Franais1, Reverttooriginalsourceimage1,
                         Copierledessindanslepressepapier1, Colleruneimagedepuislepressepapier1,
                         Ajoutdetexte1, Sketchit1, About2, Canceloperation1});
    // Quit also while a drawing runs, when its menu is not shown: the window itself holds it too.
    addAction(Quit1);
}

void TForm1::buildToolBar() {
    Panel1 = new QFrame(Client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Panel1->setGeometry(5, 5, 951, 44);
    Panel1->setAutoFillBackground(true);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(white);

    const auto button = [this](const char* picture, int left, const char* name) {
        auto* b = new TToolButtonImage(QString::fromLatin1(picture) + QStringLiteral(".png"), Panel1);
        b->setObjectName(QString::fromLatin1(name));
        b->move(left, 6);
        return b;
    };
    Image5 = button("open", 5, "Image5");
    Image6 = button("save", 42, "Image6");
    Image7 = button("copy", 79, "Image7");
    Image8 = button("paste", 119, "Image8");
    Image9 = button("modify", 157, "Image9");
    Image11 = button("revert", 193, "Image11");
    Image12 = button("parameters", 228, "Image12");
    Image18 = button("text", 266, "Image18");
    Image14 = button("print", 304, "Image14");
    Image13 = button("about", 342, "Image13");
    Image20 = button("donate", 382, "Image20");
    // The revert button is as usable as its menu command: not until a file has been opened.
    Image11->setEnabled(Reverttooriginalsourceimage1->isEnabled());
    connect(Reverttooriginalsourceimage1, &QAction::enabledChanged, Image11, &QWidget::setEnabled);
    Image15 = button("zoomout", 831, "Image15");
    Image16 = button("zoom100", 871, "Image16");
    Image17 = button("zoomin", 911, "Image17");
    connect(Image18, &TToolButtonImage::clicked, this, [this] {
        if (!isBusy()) emit textWindowRequested();
    });
    connect(Image13, &TToolButtonImage::clicked, this, &TForm1::About2Click);
    connect(Image20, &TToolButtonImage::clicked, this, &TForm1::Image20Click);

    Label3 = new QLabel(QStringLiteral("100 %"), Panel1);
    Label3->setObjectName(QStringLiteral("Label3"));
    QFont zoomFont = Label3->font();
    zoomFont.setPixelSize(12);
    Label3->setFont(zoomFont);
    Label3->setStyleSheet(QStringLiteral("color: silver"));
    Label3->setGeometry(781, 14, 48, 16);
    TrackBar3 = new QSlider(Qt::Horizontal, Panel1);
    TrackBar3->setObjectName(QStringLiteral("TrackBar3"));
    TrackBar3->setRange(kZoomSetting.minimum, kZoomSetting.maximum);
    TrackBar3->setValue(kZoomSetting.defaultValue);
    TrackBar3->hide();
    connect(TrackBar3, &QSlider::valueChanged, this, &TForm1::TrackBar3Change);
}

void TForm1::buildStatusBar() {
    Panel2 = new TStatusPanel(Client);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(5, 712, 951, 20);
    Label1 = new TStatusLabel(Panel2);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(6, 2, 939, 16);
    Label2 = new QLabel(Panel2);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(918, 2, 32, 16);
}

void TForm1::buildBoxes() {
    ScrollBox1 = new TViewBox(Client);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox2 = new TViewBox(Client);
    ScrollBox2->setObjectName(QStringLiteral("ScrollBox2"));
    Image1 = new TImage(ScrollBox1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image2 = new TImage(ScrollBox2);
    Image2->setObjectName(QStringLiteral("Image2"));
    connectViewHandlers();
}

void TForm1::retranslate(Language language) {
    language_ = language;
    const auto text = [language](const char* key) { return caption(language, key); };
    setWindowTitle(text("TForm1.Caption"));
    File1->setTitle(text("TForm1.File1"));
    Openpicture1->setText(text("TForm1.Openpicture1"));
    Savepicture1->setText(text("TForm1.Savepicture1"));
    EnregistrerenfonddcranWindows1->setText(text("TForm1.EnregistrerenfonddcranWindows1"));
    Batchprocessing1->setText(text("TForm1.Batchprocessing1"));
    Imprimer1->setText(text("TForm1.Imprimer1"));
    Quit1->setText(text("TForm1.Quit1"));
    N1->setText(text("TForm1.N1"));
    Changelangage1->setTitle(text("TForm1.Changelangage1"));
    Edit1->setTitle(text("TForm1.Edit1"));
    Improvesourceimage1->setTitle(text("TForm1.Improvesourceimage1"));
    Redimensionnerlimagesource1->setText(text("TForm1.Redimensionnerlimagesource1"));
    Softensourceimage1->setText(text("TForm1.Softensourceimage1"));
    Augmenterlanettet1->setText(text("TForm1.Augmenterlanettet1"));
    Increasecoloursaturation1->setText(text("TForm1.Increasecoloursaturation1"));
    Increasebrightness1->setText(text("TForm1.Increasebrightness1"));
    Increasecontrast1->setText(text("TForm1.Increasecontrast1"));
    Rduirelebruit1->setText(text("TForm1.Rduirelebruit1"));
    Reverttooriginalsourceimage1->setText(text("TForm1.Reverttooriginalsourceimage1"));
    Copierledessindanslepressepapier1->setText(text("TForm1.Copierledessindanslepressepapier1"));
    Colleruneimagedepuislepressepapier1->setText(text("TForm1.Colleruneimagedepuislepressepapier1"));
    Ajoutdetexte1->setText(text("TForm1.Ajoutdetexte1"));
    Sketchit1->setText(text("TForm1.Sketchit1"));
    About1->setTitle(text("TForm1.About1"));
    About2->setText(text("TForm1.About2"));
    Canceloperation1->setText(text("TForm1.Canceloperation1"));
    Label3->setText(text("TForm1.Label3"));

    // Hints: most repeat the caption just given to their menu item.
    Image5->setToolTip(Openpicture1->text());
    Image6->setToolTip(Savepicture1->text());
    Image7->setToolTip(Copierledessindanslepressepapier1->text());
    Image8->setToolTip(Colleruneimagedepuislepressepapier1->text());
    Image9->setToolTip(text("TForm1.Image9"));
    Image11->setToolTip(Reverttooriginalsourceimage1->text());
    Image12->setToolTip(Sketchit1->text());
    Image18->setToolTip(text("TForm1.Image18"));
    Image14->setToolTip(Imprimer1->text());
    Image13->setToolTip(About2->text());
    Image20->setToolTip(text("TForm1.Image20"));
    setResultHint(resultHintOn_);
}

void TForm1::setResultHint(bool on) {
    resultHintOn_ = on;
    Image2->setToolTip(on ? caption(language_, "TForm1.Image2") : QString());
}

void TForm1::English1Click() {
    switchLanguage(Language::English);
}

void TForm1::Franais1Click() {
    switchLanguage(Language::French);
}

void TForm1::showMenu(QMenuBar* menu) {
    MainMenu1->setVisible(menu == MainMenu1);
    MainMenu2->setVisible(menu == MainMenu2);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // Escape cancels a drawing from any window of the program; the focus may well be elsewhere
        // than here once the parameters window has gone.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (watched->isWidgetType() && key->key() == Qt::Key_Escape) FormKeyPress(27);
    } else if (watched == Client && event->type() == QEvent::Resize) {
        FormResize();
    } else if (watched == ScrollBox1) {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDropEvent*>(event);
                if (drag->mimeData()->hasUrls()) acceptAsCopy(drag);
                return true;
            }
            case QEvent::Drop:
                HandleDropEvent(static_cast<QDropEvent*>(event));
                return true;
            default:
                break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// A dropped photo is copied, never moved, whatever the drag proposes: a file manager that honours a
// move would delete the user's file once the drop is taken. A drag that offers no copy is refused.
bool TForm1::acceptAsCopy(QDropEvent* event) {
    if (!event->possibleActions().testFlag(Qt::CopyAction)) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

void TForm1::HandleDropEvent(QDropEvent* event) {
    if (!acceptAsCopy(event)) return;
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        paths << url.toLocalFile();
    HandleDropFiles(paths);
}

void TForm1::HandleDropFiles(const QStringList& paths) {
    // Only the first file of a drop counts; LoadImageFile ignores what it cannot open.
    if (paths.isEmpty() || paths.first().isEmpty()) return;
    LoadImageFile(paths.first(), PhotoChange::Dropped);
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (commandLineHandled_) return;
    commandLineHandled_ = true;
    // FormShow, once, and only once the window is on screen and painted: a large photo takes a while
    // to read, and the window must not stay black meanwhile.
    const QStringList arguments = QApplication::arguments();
    const QString first = arguments.size() > 1 ? arguments.at(1) : QString();
    if (first.isEmpty()) return;
    whenPainted([this, first] { handleCommandLine(first); });
}

void TForm1::whenPainted(std::function<void()> then, int attemptsLeft) {
    QWindow* window = windowHandle();
    // The window manager decides when the window appears; without one (or a stuck one) the wait ends
    // after about two seconds, and the work is done all the same.
    if ((!window || !window->isExposed()) && attemptsLeft > 0) {
        QTimer::singleShot(10, this, [this, then = std::move(then), attemptsLeft]() mutable {
            whenPainted(std::move(then), attemptsLeft - 1);
        });
        return;
    }
    repaint();
    QGuiApplication::sync();  // drawn on the display, not just queued for it
    then();
}

void TForm1::handleCommandLine(const QString& firstArgument) {
    if (firstArgument.isEmpty()) return;
    const std::string path = QFile::encodeName(firstArgument).toStdString();
    // A photo of every format the program reads opens, by the same check as a drop.
    if (hasPictureExtension(path)) {
        // Reading a large photo takes a moment: the busy cursor says so.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        processPendingPaints();
        LoadImageFile(firstArgument);
        QApplication::restoreOverrideCursor();
    } else if (lowerCaseExtension(path) == kParameterFileExtension) {
        if (!QFileInfo::exists(firstArgument)) {
            QMessageBox::information(this, QApplication::applicationName(),
                                     caption(language_, "Message.FileNotFound"));
            return;
        }
        emit parameterFileOpened(firstArgument);
    }
    // Any other extension is ignored without a message.
}

void TForm1::FormKeyPress(int key) {
    if (key == 27 && isBusy()) session_.requestCancel();
}

void TForm1::Canceloperation1Click() {
    session_.requestCancel();
}

void TForm1::Sketchit1Click() {
    session_.closeTextPreview();
    if (session_.batchWindowOpen()) return;
    emit parametersWindowRequested();
}

void TForm1::Quit1Click() {
    close();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A running job is stopped at its next row before the windows go.
    if (isBusy()) session_.job().requestCancel();
    session_.waitForJob();
    QMainWindow::closeEvent(event);
    QApplication::quit();
}

void TForm1::showError(const QString& message) {
    // Over a busy cursor (a photo from the command line), the message box gets the ordinary one.
    const bool busyCursor = QApplication::overrideCursor() != nullptr;
    if (busyCursor) QApplication::setOverrideCursor(Qt::ArrowCursor);
    QMessageBox::critical(this, QApplication::applicationName(), message);
    if (busyCursor) QApplication::restoreOverrideCursor();
}

void TForm1::processPendingPaints() {
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace gr
