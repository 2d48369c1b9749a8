#pragma once
// The windows' timers (drawing, preview, zoom repeat, click guard), all driven the same way: by their
// interval.

#include <QObject>
#include <QTimer>

namespace gr {

// A timer whose interval is its state: a non-zero interval restarts the countdown from that interval,
// 0 stops it, and the interval stays as set (also after a tick) until changed, so the timer ticks on.
// A handler that must run once sets the interval to 0 first.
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

}  // namespace gr
