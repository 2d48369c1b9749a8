// The drawing job as the main window shows it: one tick of the drawing timer starts the session's
// drawing; the view makes room for it, the status bar follows its progress, and its end is shown.

#include <QApplication>
#include <QPainter>
#include <algorithm>

#include "engine/parameters/drawing_parameters.h"
#include "ui/lang/language.h"
#include "ui/main_window/main_window.h"

namespace gr {

void TForm1::startDrawingTimer(int ms) {
    Timer1->setInterval(ms);
}

void TForm1::Timer1Timer() {
    Timer1->setInterval(0);
    if (isBusy()) return;  // one job at a time
    // The text window's saved background belongs to the picture shown now, not to the new drawing.
    session_.closeTextPreview();
    session_.startDrawing();
}

void TForm1::drawingStarted(int style) {
    // What each pipeline does to the view before it starts; with no style, nothing.
    if (style < 0 || style >= kStyleCount) return;
    if (style == dsFrameAndTextureOnly) {
        Image2->setAutoSize(true);
        Image2->setStretch(false);
        setZoom(100);
    } else {
        naturalSize();
        if (style != dsPainting2) CenterImages();
    }
}

void TForm1::drawingFinished(const TJobEnd& end) {
    if (end.cancelled || !end.error.isEmpty()) {
        showMenu(MainMenu1);
        endProgressDisplay();
        ScrollBox1->update();
        ScrollBox2->update();
        // The batch window reports its own failures.
        if (!end.error.isEmpty() && !session_.batchWindowOpen())
            showError(caption(language_, "TForm1.DrawingFailed").arg(end.error));
        return;
    }
    if (end.drawn) {
        // A filter that never reported its last step would leave the progress display up.
        if (Label2->isVisible()) endProgressDisplay();
        CenterImages();
        setResultHint(true);
    }
    ScrollBox1->update();
    ScrollBox2->update();
}

void TForm1::ReportProgress(int step, int steps, int stage, int stages) {
    if (!isBusy()) return;
    if (step == 0 && stage == 1) {
        showMenu(MainMenu2);
        Panel2->paintWhite();
        Label2->show();
        Label1->hide();
    }
    if (steps <= 0 || stages <= 0) return;  // nothing to measure
    if (step < steps || stage < stages) {
        const int L = std::max(1, Panel2->width() - 43);  // the bar's full length
        int f;
        if (ProgressRedrawPending) {
            ProgressRedrawPending = false;
            f = 0;
        } else {
            f = (L * (stage - 1)) / stages + ((L / stages) * step) / steps;
        }
        const QString previous = Label2->text();
        Label2->setText(QStringLiteral("%1 %").arg((f * 100) / L + 1));
        // The bar leads the label by one step and is redrawn only when the label changes.
        if (Label2->text() != previous) {
            const int g = (L * (stage - 1)) / stages + ((L / stages) * (step + 1)) / steps;
            Panel2->drawBar(stripe_, g);
            Label2->repaint();
        }
    } else {
        endProgressDisplay();
    }
}

void TForm1::endProgressDisplay() {
    Label2->hide();
    Label1->show();
    Panel2->wipe();
    showMenu(MainMenu1);
}

}  // namespace gr
