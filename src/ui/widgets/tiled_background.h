#pragma once
// The program's background: one tile repeated from the top-left corner of a window or box. The rule
// where the copies go lives here once, for the windows' client areas and the viewing boxes alike.

#include <QColor>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QWidget>

namespace gr {

// Calls place(QPoint) for every copy of a tile that covers an area from its top-left corner: at
// (i x tile width, j x tile height) for i = 0 .. area width div tile width and j = 0 .. area height
// div tile height, in reading order. The last copies may reach past the area, to be clipped there. An
// empty tile has no copies.
template <class Place>
void forEachTile(QSize area, QSize tile, Place&& place) {
    if (tile.isEmpty() || area.width() < 0 || area.height() < 0) return;
    for (int j = 0; j <= area.height() / tile.height(); ++j)
        for (int i = 0; i <= area.width() / tile.width(); ++i)
            place(QPoint(i * tile.width(), j * tile.height()));
}

// A client area painted with an interface picture tiled over a plain colour (the colour shows only
// where the picture is missing). The copies cover the whole outer window, frame included, so a
// client area never shows a seam as the frame's size changes.
class TTiledBackground : public QWidget {
    Q_OBJECT
  public:
    TTiledBackground(const QString& tileName, const QColor& colour, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPixmap tile_;
    QColor colour_;
};

}  // namespace gr
