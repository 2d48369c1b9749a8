#pragma once
// The main window's viewing boxes, whose background (the tiled picture and the shadow) their owner
// paints.

#include <QPainter>
#include <QWidget>
#include <functional>
#include <utility>

namespace gr {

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

}  // namespace gr
