#pragma once
// A picture control: shows a picture at its own size or stretched to the control (automatic size /
// stretch, as a zoomed view needs them) and reports its mouse events as signals; the window that owns
// it decides what they mean.

#include <QImage>
#include <QPoint>
#include <QWidget>

#include "engine/core/bitmap.h"

namespace gr {

// The main window's two pictures, the full-screen picture.
class TImage : public QWidget {
    Q_OBJECT
  public:
    explicit TImage(QWidget* parent = nullptr);

    // The picture shown. With automatic size on, the control takes its size.
    void setPicture(QImage picture);
    const QImage& picture() const { return picture_; }
    // Copies the area of a picture of the shown picture's size into it (nothing to copy when the
    // picture shown is that picture itself), and repaints.
    void updateArea(const Bitmap& from, QRect area);
    // Automatic size: the control keeps the picture's size. Stretch: the picture fills the control.
    void setAutoSize(bool on);
    bool autoSize() const { return autoSize_; }
    void setStretch(bool on);
    bool stretch() const { return stretch_; }

  signals:
    void mouseDown(Qt::MouseButton button, QPoint globalPosition);
    void mouseMove(QPoint globalPosition);
    void mouseUp(Qt::MouseButton button);
    void clicked();
    void doubleClicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    QImage picture_;
    bool autoSize_ = true;
    bool stretch_ = false;
};

}  // namespace gr
