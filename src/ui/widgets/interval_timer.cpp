/*
 * Forwards the inner timer's ticks as its own timeout(), and takes zero or less as a stop, since a
 * QTimer at 0 would fire continuously.
 */
#include "ui/widgets/interval_timer.h"

#include <algorithm>

namespace gr {

TIntervalTimer::TIntervalTimer(QObject* parent) : QObject(parent) {
    connect(&timer_, &QTimer::timeout, this, &TIntervalTimer::timeout);
}

void TIntervalTimer::setInterval(int ms) {
    interval_ = std::max(ms, 0);
    if (interval_ == 0)
        timer_.stop();
    else
        timer_.start(interval_);
}

}  // namespace gr
