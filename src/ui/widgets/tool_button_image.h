#pragma once
// The 32 x 32 picture buttons of the main window's tool bar.

#include <QPixmap>
#include <QWidget>

namespace gr {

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
