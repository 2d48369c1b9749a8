/*
 * Keeps one fraction per photo and rewrites a single terminal line from them, with every public
 * method taking the mutex so that output from several threads does not mix.
 */
#include "cli/cli_progress_line.h"

#include "cli/cli_common.h"

#include <iostream>

namespace gr::cli {

void ProgressLine::update(int photo, double fraction) {
    // Nothing changes shown_ after construction, so it can be read before locking.
    if (!shown_) return;
    std::lock_guard lock(mutex_);
    if (finished_) return;
    fractions_[static_cast<std::size_t>(photo)] = fraction;
    redraw(false);
}

void ProgressLine::message(const std::string& text) {
    std::lock_guard lock(mutex_);
    const bool onTheLine = shown_ && !finished_;
    if (onTheLine) std::cerr << "\r\033[K";
    std::cerr << printable(text) << '\n';
    if (onTheLine) redraw(true);
}

void ProgressLine::finish() {
    std::lock_guard lock(mutex_);
    if (shown_ && !finished_) std::cerr << "\r\033[K" << std::flush;
    finished_ = true;
}

// Callers must hold mutex_. Fractions 1.0, 0.5 and 0 give 50 % and 1 of 3; an unchanged pair is
// not printed again unless forced.
void ProgressLine::redraw(bool force) {
    double sum = 0;
    int done = 0;
    for (double f : fractions_) {
        sum += f;
        done += f >= 1.0;
    }
    const int percent = static_cast<int>(100.0 * sum / static_cast<double>(fractions_.size()));
    if (!force && percent == lastPercent_ && done == lastDone_) return;
    lastPercent_ = percent;
    lastDone_ = done;
    std::cerr << "\rDrawing: " << percent << " % (" << done << " of " << fractions_.size()
              << " photos finished)" << std::flush;
}

}  // namespace gr::cli
