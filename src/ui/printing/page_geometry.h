#pragma once
// Where a drawing lands on a printed page, and on the small picture of the page the print preview
// window shows. Plain integer arithmetic, division truncating toward zero, so the preview and the page
// agree with the numbers a user can work out by hand. No Qt here: the window feeds it the printer's
// and the screen's measures.

#include <optional>
#include <string>

namespace gr {

// The measures placement needs.
struct PageMeasures {
    int drawingWidth = 1;   // W: the finished drawing, frame included
    int drawingHeight = 1;  // H
    int pageWidth = 1;      // PW: the printable page in printer pixels
    int pageHeight = 1;     // PH
    int rx = 1;             // printer pixels per inch div screen pixels per inch, horizontally
    int ry = 1;             // the same vertically
};

// What the user chose: the scale in percent and the offsets in page-picture pixels.
struct Placement {
    int scale = 100;  // S, 5..1000
    int offsetX = 0;  // X, -200..200
    int offsetY = 0;  // Y
};

struct PageRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PageRect&) const = default;
};

constexpr int kMinimumScale = 5;
constexpr int kMaximumScale = 1000;
constexpr int kMaximumOffset = 200;
// The page picture's fixed side: its width in portrait, its height in landscape.
constexpr int kPagePictureSide = 130;
// The control column left of the page picture.
constexpr int kControlColumnWidth = 180;

// The page picture's size for the page's printable measures: 130 pixels across in portrait, 130
// pixels high in landscape, the other side following the page's proportions.
struct PagePictureSize {
    int width = 0;
    int height = 0;
};
PagePictureSize pagePictureSize(int pageWidth, int pageHeight, bool landscape);

// Where the page picture sits in a client area: centred in the part right of the control column.
PageRect pagePictureRect(int clientWidth, int clientHeight, PagePictureSize size);

// The drawing's rectangle on the page picture (nominal size, no reduction).
PageRect previewRect(const PageMeasures& m, const Placement& p, PagePictureSize picture);

// The drawing's rectangle on the printed page, in printer pixels from the printable area's corner:
// 94 % of the nominal size, the offsets converted from page-picture pixels.
PageRect printedRect(const PageMeasures& m, const Placement& p, PagePictureSize picture);

// "Full page": the scale that fits the drawing's longer side to the page (the width for a square
// drawing), clamped to the scale's range. The other side may overflow the page.
int fullPageScale(const PageMeasures& m);

// The scale field's text: a whole number, optionally followed by "%". Returns nothing for any other
// text (the empty text included); the caller keeps the previous scale then. The number is not clamped.
std::optional<long long> parseScaleText(const std::string& text);

// A scale as the spin control holds it: clamped to 5..1000.
int clampScale(long long scale);

}  // namespace gr
