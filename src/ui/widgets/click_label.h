#pragma once
// A caption that can be clicked: the check boxes' captions and the web link.

#include <QLabel>

namespace gr {

// A left button released over the caption emits clicked().
class TClickLabel : public QLabel {
    Q_OBJECT
  public:
    explicit TClickLabel(QWidget* parent = nullptr);

  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace gr
