#pragma once
// The widgets the preview display is built from: a picture control that shows a picture at its own
// size or stretched to the control (automatic size / stretch, as the view's zoom needs them), a
// viewing box whose background is painted by its owner, and the 32 x 32 picture buttons of the tool
// bar. Each reports its mouse events as signals; the main window owns what they mean.

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QWidget>
#include <functional>

namespace gr {

// A picture control (Image1, Image2 of the main window, the full-screen picture).
class TImage : public QWidget {
    Q_OBJECT
  public:
    explicit TImage(QWidget* parent = nullptr);

    // The picture shown. With automatic size on, the control takes its size.
    void setPicture(QImage picture);
    const QImage& picture() const { return picture_; }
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

// A viewing box (ScrollBox1, ScrollBox2): no scroll bars; its paint box fills it and is painted by
// the owner's handler (PaintBox1Paint, PaintBox2Paint), under the picture control it holds.
class TViewBox : public QWidget {
    Q_OBJECT
  public:
    using PaintHandler = std::function<void(QPainter&)>;
    explicit TViewBox(QWidget* parent = nullptr);
    void setPaintHandler(PaintHandler handler) { paint_ = std::move(handler); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    PaintHandler paint_;
};

// A tool-bar button: a 32 x 32 picture that reports the mouse entering, leaving, pressing and
// releasing it. A click is a left press and release over it.
class TToolButtonImage : public QWidget {
    Q_OBJECT
  public:
    TToolButtonImage(const QString& pictureName, QWidget* parent);

  signals:
    void entered();
    void left();
    void mouseDown();
    void mouseUp();
    void clicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QPixmap picture_;
    bool pressed_ = false;
};

}  // namespace gr
