#pragma once
// draw's progress display.

#include <mutex>
#include <string>
#include <vector>

namespace gr::cli {

// One line on standard error, rewritten in place on a terminal: the share of the work done over all
// photos. Messages about single photos are written above it; once finished, the line is gone and
// messages (the summary) are written alone, so that the shell's prompt comes on a line of its own.
class ProgressLine {
  public:
    ProgressLine(int photos, bool shown) : fractions_(static_cast<std::size_t>(photos), 0.0), shown_(shown) {}

    void update(int photo, double fraction);
    // The text made printable (cli_common.h): it carries file names and file contents.
    void message(const std::string& text);
    void finish();

  private:
    void redraw(bool force);

    std::mutex mutex_;
    std::vector<double> fractions_;
    bool shown_;
    bool finished_ = false;
    int lastPercent_ = -1;
    int lastDone_ = -1;
};

}  // namespace gr::cli
