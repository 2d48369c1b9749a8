#pragma once
// A horizontal spin control: a left and a right arrow stepping a position inside a range (the texture
// number; later the frame margin and number, the print scale and offsets).

#include <QWidget>

class QToolButton;

namespace gr {

// Every click on an arrow emits clicked(), at the ends of the range too, where the position stays;
// positionChanged() follows every change of the position, by an arrow, a new range or the program.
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
    void positionChanged(int position);

  private:
    void step(int delta);
    void moveTo(int position);

    QToolButton* left_;
    QToolButton* right_;
    int minimum_ = 0;
    int maximum_ = 100;
    int position_ = 0;
};

}  // namespace gr
