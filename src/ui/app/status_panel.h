#pragma once
// The status bar (Panel2). While a drawing runs, the progress bar is drawn onto the panel's own
// canvas, one stripe column at a time, and stays there until the panel is wiped; the labels on the
// panel are ordinary child widgets painted over it.

#include <QFrame>
#include <QImage>

namespace gr {

class TStatusPanel : public QFrame {
    Q_OBJECT
  public:
    explicit TStatusPanel(QWidget* parent = nullptr);

    // Paints the whole panel white (the start of a progress display).
    void paintWhite();
    // Draws the stripe at (x, 0) for every x from 0 to lastColumn except 0, 8, 16 ...: the bar of
    // 7-pixel segments.
    void drawBar(const QImage& stripe, int lastColumn);
    // Clears what was drawn on the panel (the bar), leaving its labels over the plain panel.
    void wipe();

    // What the panel shows under its labels, for checking the display.
    const QImage& canvas() const { return canvas_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QImage canvas_;  // transparent where the panel shows itself
    // Columns 0 .. drawnColumns_ - 1 already hold the stripe since the canvas was last cleared: the
    // bar is only ever extended, so each report draws just its new columns.
    int drawnColumns_ = 0;
};

}  // namespace gr
