// The main window's preview display: layout, centring, bounds, zoom, panning, the boxes' background
// and drop shadow, the full-screen preview and the tool buttons' small animations.

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QWheelEvent>
#include <algorithm>

#include "engine/geometry/geometry.h"
#include "engine/neighbourhood/filters3x3.h"
#include "ui/main_window/main_window.h"
#include "ui/view/box_background.h"
#include "ui/view/full_screen_window.h"
#include "ui/view/view_geometry.h"
#include "ui/widgets/qt_pictures.h"

namespace gr {

// Wires the mouse, paint and button signals of the preview to the methods below, which size, place
// and paint the two pictures. Zoom requests go through setZoom, and TrackBar3Change resizes both
// pictures around their old centres before BoundImages corrects their positions. Panning moves
// both by the cursor's travel and ends in the same correction. A double click opens a full-screen
// copy, and FullScreenShown blocks presses until Timer2 clears it after the preview closes. Timer3
// drives the zoom repeat, and paintBox also reads its state to leave out the shadows.
void TForm1::connectViewHandlers() {
    for (TImage* image : {Image1, Image2}) {
        connect(image, &TImage::mouseDown, this, &TForm1::ImageMouseDown);
        connect(image, &TImage::mouseMove, this, &TForm1::ImageMouseMove);
        // The button is dropped on purpose: releasing whichever button ends the pan.
        connect(image, &TImage::mouseUp, this, [this](Qt::MouseButton) { ImageMouseUp(); });
    }
    connect(Image1, &TImage::doubleClicked, this, &TForm1::Image1DblClick);
    connect(Image2, &TImage::doubleClicked, this, &TForm1::Image2DblClick);
    ScrollBox1->setPaintHandler([this](QPainter& painter) { PaintBox1Paint(painter); });
    ScrollBox2->setPaintHandler([this](QPainter& painter) { PaintBox2Paint(painter); });

    for (TToolButtonImage* button : {Image5, Image6, Image7, Image8, Image9, Image11, Image12, Image18,
                                     Image14, Image13, Image20, Image15, Image16, Image17}) {
        connect(button, &TToolButtonImage::entered, this, [this, button] { Highlight(button); });
        connect(button, &TToolButtonImage::left, this, [this, button] { UnHighlight(button); });
    }
    // The three zoom buttons are left out because they get press handlers of their own below; in
    // both lists they would be shifted twice per press.
    for (TToolButtonImage* button :
         {Image5, Image6, Image7, Image8, Image9, Image11, Image12, Image18, Image14, Image13, Image20}) {
        connect(button, &TToolButtonImage::mouseDown, this, [this, button] { Press(button); });
        connect(button, &TToolButtonImage::mouseUp, this, [this, button] { Depress(button); });
    }
    connect(Image5, &TToolButtonImage::clicked, this, &TForm1::Openpicture1Click);
    connect(Image6, &TToolButtonImage::clicked, this, &TForm1::Enregisterledessinsous1Click);
    connect(Image7, &TToolButtonImage::clicked, this, &TForm1::Copierledessindanslepressepapier1Click);
    connect(Image8, &TToolButtonImage::clicked, this, &TForm1::Colleruneimagedepuislepressepapier1Click);
    connect(Image9, &TToolButtonImage::clicked, this, [this] {
        // The menu opens just under the button, 16 pixels in from its left edge; popup wants
        // screen coordinates, hence mapToGlobal.
        if (!isBusy()) Improvesourceimage1->popup(Image9->mapToGlobal(QPoint(16, Image9->height())));
    });
    connect(Image11, &TToolButtonImage::clicked, this, &TForm1::Reverttooriginalsourceimage1Click);
    connect(Image14, &TToolButtonImage::clicked, this, &TForm1::Imprimer1Click);
    connect(Image12, &TToolButtonImage::clicked, this, [this] {
        if (!isBusy()) Sketchit1Click();
    });

    // The zoom buttons: held down, zoom out and in repeat; the middle one returns to 100 %.
    const auto zoomDown = [this](TToolButtonImage* button, int direction) {
        Press(button);
        ZoomDirection = direction;
        Timer3->setInterval(10);
    };
    const auto zoomUp = [this](TToolButtonImage* button, bool repaintBoxes) {
        ZoomDirection = kZoomNone;
        // Timer3Timer counts this up on each tick, so resetting it here makes the next hold begin
        // again with the first repeat step.
        ZoomRepeat = 1;
        // This comes before the repaint below, since paintBox asks whether Timer3 is active to
        // decide on the shadows.
        Timer3->setInterval(0);
        Depress(button);
        if (repaintBoxes) {  // the shadows, left out while zooming, come back
            ScrollBox1->repaint();
            ScrollBox2->repaint();
        }
    };
    connect(Image15, &TToolButtonImage::mouseDown, this, [=, this] { zoomDown(Image15, kZoomOut); });
    connect(Image17, &TToolButtonImage::mouseDown, this, [=, this] { zoomDown(Image17, kZoomIn); });
    connect(Image16, &TToolButtonImage::mouseDown, this, [this] { Press(Image16); });
    connect(Image15, &TToolButtonImage::mouseUp, this, [=, this] { zoomUp(Image15, true); });
    connect(Image17, &TToolButtonImage::mouseUp, this, [=, this] { zoomUp(Image17, true); });
    // The middle button starts no repeat, so no shadows were left out and the boxes need no
    // repaint.
    connect(Image16, &TToolButtonImage::mouseUp, this, [=, this] { zoomUp(Image16, false); });
    connect(Image16, &TToolButtonImage::clicked, this, [this] {
        Label3->setStyleSheet(QStringLiteral("color: black"));
        setZoom(100);
        CenterImages();
    });
    for (TToolButtonImage* button : {Image15, Image16, Image17}) {
        connect(button, &TToolButtonImage::entered, this,
                [this] { Label3->setStyleSheet(QStringLiteral("color: black")); });
        connect(button, &TToolButtonImage::left, this,
                [this] { Label3->setStyleSheet(QStringLiteral("color: silver")); });
    }
}

// Lays out the client area by hand from its current size. With a client width of 1000, each box is
// 1000 / 2 - 8 = 492 wide: the left one covers 5 to 497, the right one 503 to 995, which leaves a
// gap of 6 and margins of 5.
void TForm1::FormResize() {
    const int CW = Client->width();
    const int CH = Client->height();
    Panel1->setGeometry(5, 5, CW - 10, Panel1->height());
    Panel2->setGeometry(5, CH - Panel2->height() - 6, CW - 10, Panel2->height());
    const int PW = Panel1->width();
    Image15->move(PW - 120, Image15->y());
    Image16->move(PW - 80, Image16->y());
    Image17->move(PW - 40, Image17->y());
    Label3->move(PW - 170, Label3->y());
    // The 22 is 10 above the boxes (5 over the tool panel, 5 under it) and 12 below them (6 over
    // the status panel, 6 under it).
    const int boxHeight = CH - Panel1->height() - 22 - Panel2->height();
    ScrollBox1->setGeometry(5, Panel1->height() + 10, CW / 2 - 8, boxHeight);
    ScrollBox2->setGeometry(CW / 2 + 3, Panel1->height() + 10, CW / 2 - 8, boxHeight);
    Label2->move(Panel2->width() - 33, 2);
    // The status text takes the bar's whole width, and gives way in its middle when that is not enough.
    Label1->setGeometry(6, 2, std::max(0, Panel2->width() - 12), Label1->height());
    // The boxes have just changed size, so positions worked out for the old size no longer centre
    // the pictures.
    CenterImages();
    // Makes the next measured ReportProgress step count from zero. The label then falls back to 1
    // %, and that change of text is what gets the bar redrawn at the panel's new width.
    ProgressRedrawPending = true;
    Panel2->update();
}

void TForm1::CenterImages() {
    Image1->move(centredPosition(ScrollBox1->width(), Image1->width()),
                 centredPosition(ScrollBox1->height(), Image1->height()));
    Image2->move(centredPosition(ScrollBox2->width(), Image2->width()),
                 centredPosition(ScrollBox2->height(), Image2->height()));
    ScrollBox1->update();
    ScrollBox2->update();
}

// Corrects the positions only and repaints nothing, so callers refresh the boxes afterwards.
void TForm1::BoundImages() {
    const auto bound = [](TViewBox* box, TImage* image) {
        image->move(boundedPosition(image->x(), box->width(), image->width()),
                    boundedPosition(image->y(), box->height(), image->height()));
    };
    bound(ScrollBox1, Image1);
    bound(ScrollBox2, Image2);
}

void TForm1::naturalSize() {
    // The zoom comes first because TrackBar3Change sets the opposite flags, auto-size off and
    // stretch on; the loop below must have the last word.
    setZoom(100);
    for (TImage* image : {Image1, Image2}) {
        image->setAutoSize(true);
        image->setStretch(false);
    }
}

void TForm1::resetZoomTo100() {
    naturalSize();
    // Centring reads the pictures' sizes, so it has to follow naturalSize.
    CenterImages();
}

// Applies a zoom of z percent to both pictures. While a job runs it returns at once, leaving
// sizes, positions and the label as they are.
void TForm1::TrackBar3Change(int z) {
    if (isBusy()) return;
    // Both sizes are taken before anything below can change them; keepCentre needs the old extent
    // as well as the new one.
    const QSize old1 = Image1->size();
    const QSize old2 = Image2->size();
    for (TImage* image : {Image1, Image2}) {
        image->setAutoSize(false);
        image->setStretch(true);
    }
    // Sizes are computed from the photo's and the drawing's own dimensions, not from the size on
    // screen, so rounding does not build up over many zoom steps. Each side uses its own picture,
    // as the two may differ in size.
    Image1->resize(zoomedExtent(z, session_.SourceWidth()), zoomedExtent(z, session_.SourceHeight()));
    Image2->resize(zoomedExtent(z, session_.ResultWidth()), zoomedExtent(z, session_.ResultHeight()));
    Label3->setText(QStringLiteral("%1 %").arg(z));
    Image1->move(keepCentre(Image1->x(), old1.width(), Image1->width()),
                 keepCentre(Image1->y(), old1.height(), Image1->height()));
    Image2->move(keepCentre(Image2->x(), old2.width(), Image2->width()),
                 keepCentre(Image2->y(), old2.height(), Image2->height()));
    BoundImages();
    ScrollBox1->repaint();
    ScrollBox2->repaint();
}

void TForm1::wheelEvent(QWheelEvent* event) {
    // One notch is 120; finer wheels add up to whole notches.
    wheelRemainder_ += event->angleDelta().y();
    // Division truncates towards zero, so the remainder keeps its sign. Three events of 50 add up
    // to 150: one notch is used and 30 stays for the next event; -150 gives -1 and leaves -30.
    const int notches = wheelRemainder_ / 120;
    wheelRemainder_ -= notches * 120;
    // A notch away from the user zooms out by 5, one towards the user zooms in.
    if (notches != 0) setZoom(zoom() - 5 * notches);
    event->accept();
}

void TForm1::Timer3Timer() {
    // A tick during a job is skipped entirely, so ZoomRepeat does not advance either.
    if (isBusy()) return;
    setZoom(zoomRepeatStep(zoom(), ZoomRepeat, ZoomDirection));
    ++ZoomRepeat;
}

void TForm1::ImageMouseDown(Qt::MouseButton button, QPoint globalPosition) {
    if (FullScreenShown) return;  // the click that closed the full-screen preview
    if (button == Qt::LeftButton) Panning = true;
    // Screen coordinates are kept because the picture moves under the cursor while panning;
    // positions relative to it would shift with each move.
    LastCursorX = globalPosition.x();
    LastCursorY = globalPosition.y();
    if (button == Qt::RightButton && !isBusy()) File1->popup(globalPosition);
}

void TForm1::ImageMouseMove(QPoint globalPosition) {
    if (!Panning) return;
    const int dx = globalPosition.x() - LastCursorX;
    const int dy = globalPosition.y() - LastCursorY;
    // Both pictures move together.
    Image1->move(Image1->x() + dx, Image1->y() + dy);
    Image2->move(Image2->x() + dx, Image2->y() + dy);
    BoundImages();
    // The next move is measured from here: a cursor going from 400 to 412 moves the pictures by
    // 12, and the next event counts from 412. This advances even when BoundImages held the
    // pictures back.
    LastCursorX = globalPosition.x();
    LastCursorY = globalPosition.y();
    ScrollBox1->update();
    ScrollBox2->update();
}

void TForm1::ImageMouseUp() {
    Panning = false;
}

void TForm1::paintBox(QPainter& painter, TViewBox* box, TImage* image, bool sourceBox) {
    const ViewRect picture{image->x(), image->y(), image->width(), image->height()};
    try {
        const Bitmap background = composeBoxBackground(backgroundTile_, box->width(), box->height(), picture,
                                                       sourceBox, Timer3->isActive());
        painter.drawImage(0, 0, toDisplayImage(background));
    } catch (const std::bad_alloc&) {
        // Without memory for the composed background the box gets a plain grey fill, so the
        // exception does not leave the paint handler.
        painter.fillRect(box->rect(), QColor(221, 221, 221));
    }
}

void TForm1::PaintBox1Paint(QPainter& painter) {
    paintBox(painter, ScrollBox1, Image1, true);
}

void TForm1::PaintBox2Paint(QPainter& painter) {
    paintBox(painter, ScrollBox2, Image2, false);
}

void TForm1::Image1DblClick() {
    fullScreenPreview(Image1, session_.sourcePicture());
}

void TForm1::Image2DblClick() {
    // Checked here as well as in fullScreenPreview, so that a double click during a job does not
    // remove the hint.
    if (isBusy()) return;
    setResultHint(false);
    fullScreenPreview(Image2, session_.resultPicture());
}

void TForm1::fullScreenPreview(TImage* image, const Bitmap& picture) {
    if (isBusy() || picture.empty()) return;
    // The double click began with a press that started panning; it must not go on behind the
    // preview.
    Panning = false;
    processPendingPaints();
    if (!fullScreen_) return;
    QScreen* screen = fullScreen_->screen() ? fullScreen_->screen() : QGuiApplication::primaryScreen();
    const QRect desktop = screen->geometry();
    fullScreen_->setGeometry(desktop);
    // Full-screen as well, so that window managers put it above their panels.
    fullScreen_->setWindowState(Qt::WindowFullScreen);
    const ViewRect place = fullScreenPlacement(desktop.width(), desktop.height(), image->width(),
                                               image->height(), desktop.width(), desktop.height());
    QImage shown;
    try {
        // The preview is resampled from the full picture to its final place, not from the zoomed
        // view, and sharpened only after scaling.
        Bitmap F(place.width, place.height);
        ResampleBilinear(picture, F);
        Sharpen3x3(F);
        shown = toDisplayImage(F);
    } catch (const std::bad_alloc&) {
        return;
    }
    // Set only once the image exists. Closing the preview is what leads to clearing this flag, so
    // setting it before a failed allocation would leave mouse presses on the pictures ignored.
    FullScreenShown = true;
    fullScreen_->showPreview(shown, QRect(place.left, place.top, place.width, place.height));
}

// Keeps a plain pointer, and until it is set fullScreenPreview opens nothing. Each call adds
// another connection, so call it once per window.
void TForm1::setFullScreenWindow(TForm7* window) {
    fullScreen_ = window;
    connect(fullScreen_, &TForm7::closed, this, &TForm1::fullScreenPreviewClosed);
}

void TForm1::fullScreenPreviewClosed() {
    Panning = false;
    // FullScreenShown stays set for these 300 ms, so ImageMouseDown ignores the click that closed
    // the preview if it also reaches a picture.
    Timer2->setInterval(300);
}

void TForm1::Timer2Timer() {
    Timer2->setInterval(0);
    FullScreenShown = false;
    Panning = false;
}

void TForm1::Highlight(TToolButtonImage* button) {
    if (button == HighlightedButton) return;
    HighlightedButton = button;
    // A little hop: up three pixels and down again, about 150 ms, holding the window meanwhile.
    for (int i = 0; i < 3; ++i) {
        button->move(button->x(), button->y() - 1);
        // repaint draws at once; update would wait for the event loop, which the sleeps here hold
        // up, and the hop would not be seen.
        Panel1->repaint();
        QThread::msleep(30);
    }
    for (int i = 0; i < 3; ++i) {
        button->move(button->x(), button->y() + 1);
        Panel1->repaint();
        // No pause after the last step: three sleeps up and two down make 5 x 30 = 150 ms. The
        // three steps each way cancel out, so the button ends where it began.
        if (i < 2) QThread::msleep(30);
    }
    HighlightedButton = nullptr;
}

void TForm1::UnHighlight(TToolButtonImage*) {
    HighlightedButton = nullptr;
}

void TForm1::Press(TToolButtonImage* button) {
    button->move(button->x() + 1, button->y() + 1);
    Panel1->repaint();
}

// Exactly undoes Press. The moves are relative, so each Press needs one Depress or the button
// drifts from its place.
void TForm1::Depress(TToolButtonImage* button) {
    button->move(button->x() - 1, button->y() - 1);
    Panel1->repaint();
}

}  // namespace gr
