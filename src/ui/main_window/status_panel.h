#pragma once
// The status bar (Panel2). While a drawing runs, the progress bar is drawn onto the panel's own
// canvas, one stripe column at a time, and stays there until the panel is wiped; the labels on the
// panel are ordinary child widgets painted over it.

#include <QFontMetrics>
#include <QFrame>
#include <QImage>
#include <QLabel>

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

// The status text "<file> - <width>x<height>" made to fit `width` pixels: the middle of the file's
// folder gives way first ("/home/…/holiday 2024.jpg - 600x400"), then the middle of its name; the
// separator and the size always show while they fit at all.
QString elideStatusText(const QString& text, const QFontMetrics& metrics, int width);

// The label of the status text. text() is the whole text; the label shows it elided to its width, and
// the whole text as its tooltip.
class TStatusLabel : public QLabel {
    Q_OBJECT
  public:
    explicit TStatusLabel(QWidget* parent = nullptr);
    // What is on screen at the label's current width.
    QString shownText() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

}  // namespace gr
