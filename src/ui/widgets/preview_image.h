#pragma once
// The parameters window's 200 x 200 live preview, which the user drags to choose the part of the photo
// it shows.

#include <QImage>
#include <QPoint>
#include <QWidget>

namespace gr {

// The live preview's picture control: shows a picture at its own size and reports button down,
// moves and button up in its own coordinates.
class TPreviewImage : public QWidget {
    Q_OBJECT
  public:
    explicit TPreviewImage(QWidget* parent = nullptr);
    void setPicture(QImage picture);
    const QImage& picture() const { return picture_; }

  signals:
    void mouseDown(Qt::MouseButton button, QPoint position);
    void mouseMove(QPoint position, Qt::MouseButtons buttons);
    void mouseUp(Qt::MouseButton button, QPoint position);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QImage picture_;
};

}  // namespace gr
