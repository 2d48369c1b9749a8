#pragma once
// The splash window shown while the program starts: the logo, a thin black frame and the version.

#include <QPixmap>
#include <QWidget>

namespace gr {

class TSplashForm : public QWidget {
    Q_OBJECT
  public:
    TSplashForm();

    // Fades the window out: alpha 250, 240, ... 0, letting pending events through and waiting
    // stepMs after each of the 26 steps.
    void fadeOut(int stepMs = 35);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPixmap logo_;
};

}  // namespace gr
