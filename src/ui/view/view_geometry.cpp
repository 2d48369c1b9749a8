/*
 * Fits a w x h picture into a window by filling one axis, deriving the other from a whole
 * percentage, and swapping the axes when the derived side does not fit; the spare space is halved
 * to centre it.
 */
#include "ui/view/view_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace gr {

namespace {

// floor(ratio) * extent div 100, in 64 bits, kept within int.
int percentOf(double ratio, int extent) {
    // The fraction is dropped before multiplying: a 3:2 picture gives 66 %, so a width of 1920
    // gets a height of 1267, not 1280.
    const auto percent = static_cast<std::int64_t>(std::floor(ratio));
    const std::int64_t value = percent * extent / 100;
    return static_cast<int>(std::clamp<std::int64_t>(value, 1, 1 << 30));
}

}  // namespace

ViewRect fullScreenPlacement(int desktopWidth, int desktopHeight, int w, int h, int windowWidth,
                             int windowHeight) {
    if (w <= 0 || h <= 0 || desktopHeight <= 0)
        return {0, 0, std::max(1, windowWidth), std::max(1, windowHeight)};
    const double x = static_cast<double>(w) / h;
    const double screen = static_cast<double>(desktopWidth) / desktopHeight;
    ViewRect r{0, 0, windowWidth, windowHeight};
    // Judged by the desktop, not the window: 1920 x 1080 is 1.78, so a 16:10 picture (1.6) fills
    // the window, slightly stretched.
    if (std::fabs(screen - x) < 0.2) return r;
    if (h < w) {  // landscape: full width first
        r.width = windowWidth;
        r.height = percentOf(100 / x, r.width);
        r.top = (windowHeight - r.height) / 2;
        r.left = 0;
        // A 4:3 picture at 1920 x 1080 would be 1440 high, so the height leads: 133 % of 1080 is
        // 1436 wide, at left 242.
        if (windowHeight < r.height) {
            r.height = windowHeight;
            r.width = percentOf(x * 100, r.height);
            r.top = 0;
            r.left = (windowWidth - r.width) / 2;
        }
    } else {  // portrait or square: full height first
        r.height = windowHeight;
        r.width = percentOf(x * 100, r.height);
        r.top = 0;
        r.left = (windowWidth - r.width) / 2;
        if (windowWidth < r.width) {
            r.width = windowWidth;
            r.height = percentOf(100 / x, r.width);
            r.top = (windowHeight - r.height) / 2;
            r.left = 0;
        }
    }
    return r;
}

}  // namespace gr
