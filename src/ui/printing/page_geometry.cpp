#include "ui/printing/page_geometry.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>

namespace gr {

namespace {

// Products are formed in 64 bits: a 2400-dpi printer and a wide drawing at scale 1000 pass 2^31.
// Division of 64-bit integers truncates toward zero, as the arithmetic asks.
using Wide = std::int64_t;

int narrow(Wide v) {
    return static_cast<int>(
        std::clamp<Wide>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A divisor that a degenerate page or drawing could bring to 0 (a page less than 1/100 as high as it
// is wide, a drawing more than 100 times wider than the page) is taken as 1 instead of failing.
Wide divisor(Wide v) {
    return v == 0 ? 1 : v;
}

}  // namespace

PagePictureSize pagePictureSize(int pageWidth, int pageHeight, bool landscape) {
    const Wide r = Wide{pageHeight} * 100 / divisor(pageWidth);
    PagePictureSize size;
    if (landscape) {
        size.height = kPagePictureSide;
        size.width = narrow(Wide{kPagePictureSide} * 100 / divisor(r));
    } else {
        size.width = kPagePictureSide;
        size.height = narrow(Wide{kPagePictureSide} * r / 100);
    }
    return size;
}

PageRect pagePictureRect(int clientWidth, int clientHeight, PagePictureSize size) {
    PageRect rect;
    rect.left = (clientWidth - kControlColumnWidth - size.width) / 2 + kControlColumnWidth;
    rect.top = (clientHeight - size.height) / 2;
    rect.width = size.width;
    rect.height = size.height;
    return rect;
}

PageRect previewRect(const PageMeasures& m, const Placement& p, PagePictureSize picture) {
    const Wide kx = Wide{m.pageWidth} * 100 / divisor(m.drawingWidth);
    const Wide ky = Wide{m.pageHeight} * 100 / divisor(m.drawingHeight);
    const Wide w = ((Wide{picture.width} * 100 / divisor(kx)) * m.rx * p.scale) / 100;
    const Wide h = ((Wide{picture.height} * 100 / divisor(ky)) * m.ry * p.scale) / 100;
    PageRect rect;
    rect.width = narrow(w);
    rect.height = narrow(h);
    rect.left = narrow((picture.width - w) / 2 + p.offsetX);
    rect.top = narrow((picture.height - h) / 2 + p.offsetY);
    return rect;
}

PageRect printedRect(const PageMeasures& m, const Placement& p, PagePictureSize picture) {
    // The offsets in printer pixels, kept x 100.
    const Wide ox = (Wide{p.offsetX} * m.pageWidth * 100) / divisor(picture.width);
    const Wide oy = (Wide{p.offsetY} * m.pageHeight * 100) / divisor(picture.height);
    Wide w = (Wide{m.drawingWidth} * m.rx * p.scale) / 100;
    w = (w * 94) / 100;
    Wide h = (Wide{m.drawingHeight} * m.ry * p.scale) / 100;
    h = (h * 94) / 100;
    PageRect rect;
    rect.width = narrow(w);
    rect.height = narrow(h);
    rect.left = narrow((m.pageWidth - w) / 2 + ox / 100);
    rect.top = narrow((m.pageHeight - h) / 2 + oy / 100);
    return rect;
}

int fullPageScale(const PageMeasures& m) {
    Wide s;
    if (m.drawingHeight > m.drawingWidth)
        s = Wide{m.pageHeight} * 100 / divisor(Wide{m.drawingHeight} * m.ry) - 5;
    else
        s = Wide{m.pageWidth} * 100 / divisor(Wide{m.drawingWidth} * m.rx) - 5;
    return clampScale(s);
}

std::optional<long long> parseScaleText(const std::string& text) {
    std::string number = text;
    if (!number.empty() && number.back() == '%') number.pop_back();
    std::size_t i = 0;
    bool negative = false;
    if (i < number.size() && (number[i] == '-' || number[i] == '+')) {
        negative = number[i] == '-';
        ++i;
    }
    if (i == number.size()) return std::nullopt;
    long long value = 0;
    for (; i < number.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(number[i]);
        if (!std::isdigit(c)) return std::nullopt;
        // A number beyond 32 bits is no whole number a spin control could hold.
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int>::max()) return std::nullopt;
    }
    return negative ? -value : value;
}

int clampScale(long long scale) {
    return static_cast<int>(std::clamp<long long>(scale, kMinimumScale, kMaximumScale));
}

}  // namespace gr
