/*
 * Paints the plain colour first and the tile copies over it, counted from the widget's own
 * top-left corner.
 */
#include "ui/widgets/tiled_background.h"

#include <QPainter>

#include "ui/widgets/interface_pictures.h"

namespace gr {

TTiledBackground::TTiledBackground(const QString& tileName, const QColor& colour, QWidget* parent)
    : QWidget(parent), tile_(interfacePixmap(tileName)), colour_(colour) {
    // Qt need not erase the widget first, because the colour fill covers all of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TTiledBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), colour_);
    // The tiled area is never smaller than the widget itself.
    const QSize outer = window()->frameGeometry().size().expandedTo(size());
    forEachTile(outer, tile_.deviceIndependentSize().toSize(),
                [&](QPoint at) { painter.drawPixmap(at, tile_); });
}

}  // namespace gr
