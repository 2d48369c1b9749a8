#include "ui/main_window/status_panel.h"

#include <QEvent>
#include <QPainter>
#include <QToolTip>

namespace gr {

TStatusPanel::TStatusPanel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
}

void TStatusPanel::paintWhite() {
    canvas_.fill(Qt::white);
    drawnColumns_ = 0;
    update();
}

void TStatusPanel::drawBar(const QImage& stripe, int lastColumn) {
    if (canvas_.isNull()) return;
    if (lastColumn < drawnColumns_) return;
    QPainter painter(&canvas_);
    for (int x = drawnColumns_; x <= lastColumn; ++x) {
        if (x % 8 != 0) painter.drawImage(x, 0, stripe);  // every eighth column stays white
    }
    drawnColumns_ = lastColumn + 1;
    update();
}

void TStatusPanel::wipe() {
    canvas_.fill(Qt::transparent);
    drawnColumns_ = 0;
    update();
}

void TStatusPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawImage(0, 0, canvas_);
}

void TStatusPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // A resized panel repaints itself: whatever bar was drawn is gone, as on any repaint.
    canvas_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    canvas_.fill(Qt::transparent);
    drawnColumns_ = 0;
}

QString elideStatusText(const QString& text, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width) return text;
    const QString separator = QStringLiteral(" - ");
    const qsizetype cut = text.lastIndexOf(separator);
    if (cut < 0) return metrics.elidedText(text, Qt::ElideMiddle, width);
    const QString path = text.left(cut);
    const QString size = text.mid(cut);
    const int room = width - metrics.horizontalAdvance(size);
    if (room <= 0) return metrics.elidedText(text, Qt::ElideMiddle, width);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = path.left(slash + 1);  // with its closing slash, or empty
    const QString name = path.mid(slash + 1);
    const int nameWidth = metrics.horizontalAdvance(name);
    if (folder.isEmpty()) return metrics.elidedText(name, Qt::ElideMiddle, room) + size;
    if (nameWidth < room) {
        // Some of the folder fits: its middle gives way.
        const QString shortFolder = metrics.elidedText(folder, Qt::ElideMiddle, room - nameWidth);
        if (!shortFolder.isEmpty() && shortFolder != QStringLiteral("\u2026"))
            return shortFolder + name + size;
    }
    // None of the folder fits: it shows as an ellipsis, and the name gives way in its middle if need be.
    const QString noFolder = QStringLiteral("\u2026/");
    if (metrics.horizontalAdvance(noFolder) > room) {
        const QString ellipsis = QStringLiteral("\u2026");
        return metrics.horizontalAdvance(ellipsis) <= room ? ellipsis + size : size;
    }
    return noFolder + metrics.elidedText(name, Qt::ElideMiddle, room - metrics.horizontalAdvance(noFolder)) +
           size;
}

TStatusLabel::TStatusLabel(QWidget* parent) : QLabel(parent) {}

QString TStatusLabel::shownText() const {
    return elideStatusText(text(), fontMetrics(), contentsRect().width());
}

void TStatusLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), static_cast<int>(alignment()), shownText());
}

bool TStatusLabel::event(QEvent* event) {
    // The whole text, only when part of it is hidden.
    if (event->type() == QEvent::ToolTip) {
        if (shownText() == text()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        setToolTip(text());
    }
    return QLabel::event(event);
}

}  // namespace gr
