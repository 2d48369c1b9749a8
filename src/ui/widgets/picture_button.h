#pragma once
// A picture that acts as a button (the parameters window's start button).

#include <QPixmap>
#include <QWidget>

namespace gr {

// Shows an interface picture at its own size; a left press and release over it emits clicked().
class TPictureButton : public QWidget {
    Q_OBJECT
  public:
    TPictureButton(const QString& pictureName, QWidget* parent);

    // Shows another picture (one made from the interface picture, say), at its own size.
    void setPicture(const QPixmap& picture);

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

}  // namespace gr
