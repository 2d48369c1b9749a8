#pragma once
// The small controls the drawing parameters window is built from, where Qt has no ready one: a label
// that reacts to clicks (the check boxes' captions and the web link), a picture that acts as a button
// (the start button), the 200 x 200 preview that reports the mouse, a horizontal pair of arrows
// holding a position (the texture number), the window's timer with interval semantics, and the tiled
// background.

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

class QToolButton;

namespace gr {

// A caption that can be clicked.
class TClickLabel : public QLabel {
    Q_OBJECT
  public:
    explicit TClickLabel(QWidget* parent = nullptr);

  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A picture that acts as a button: a left click on it emits clicked().
class TPictureButton : public QWidget {
    Q_OBJECT
  public:
    TPictureButton(const QString& pictureName, QWidget* parent);

  signals:
    void clicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QPixmap picture_;
    bool pressed_ = false;
};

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

// A horizontal spin control: a left and a right arrow stepping a position inside a range. Every click
// on an arrow emits clicked(), at the ends of the range too, where the position stays.
class TUpDown : public QWidget {
    Q_OBJECT
  public:
    explicit TUpDown(QWidget* parent = nullptr);
    void setRange(int minimum, int maximum);
    int position() const { return position_; }
    void setPosition(int position);
    QToolButton* leftArrow() const { return left_; }
    QToolButton* rightArrow() const { return right_; }

  signals:
    void clicked();

  private:
    void step(int delta);

    QToolButton* left_;
    QToolButton* right_;
    int minimum_ = 0;
    int maximum_ = 100;
    int position_ = 0;
};

// A timer whose interval is its state: a non-zero interval restarts the countdown from that interval,
// 0 stops it, and the interval stays as set (also after a tick) until changed. A handler that must
// run once sets the interval to 0 first.
class TIntervalTimer : public QObject {
    Q_OBJECT
  public:
    explicit TIntervalTimer(QObject* parent = nullptr);
    int interval() const { return interval_; }
    void setInterval(int ms);
    bool isActive() const { return timer_.isActive(); }

  signals:
    void timeout();

  private:
    QTimer timer_;
    int interval_ = 0;
};

// A client area painted with the program's background tile over a plain colour; the tile's copies
// sit at whole multiples of its size from the top-left corner.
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
