#pragma once
// Small filled ellipses (the painting dabs), drawn by a rule of our own so that the same box always
// paints the same pixels, whatever draws it.
//
// The rule, for a box of w x h pixels whose right and bottom bounds are exclusive: pixel (i, j) of the
// box (0 <= i < w, 0 <= j < h) is painted when
//   - its centre lies inside or on the ellipse inscribed in the box: with the doubled offsets from the
//     box's centre dx = 2i + 1 - w and dy = 2j + 1 - h, when dx^2 h^2 + dy^2 w^2 <= w^2 h^2; or
//   - it lies in the box's middle row or column (|dy| <= 1 or |dx| <= 1; two rows or columns when that
//     side is even). The one-pixel outline passes through the middles of the four sides, so the middle
//     rows and columns always reach the box's edges, even in a box too flat for a pixel centre near an
//     end to lie inside.
// So the shape is symmetric left-right and top-bottom, every row is one run of pixels centred in the
// box, a box one or two pixels wide or high is filled entirely (a 1-wide box is a vertical line), and
// nothing outside the box is painted. Boxes of more than kMaxEllipseSide pixels on a side are not drawn.
//
// Plain transcription: reference::EllipseCovers in tests/reference/styles_reference_painting.cpp.

#include <cstdint>

#include "engine/core/bitmap.h"

namespace gr {

inline constexpr int kMaxEllipseSide = 32767;  // keeps w^2 h^2 within 64 bits

// Painted columns [left, right) of row `row` of a width x height box, relative to the box's left edge.
struct EllipseSpan {
    int left = 0;
    int right = 0;
};
EllipseSpan EllipseRowSpan(int width, int height, int row);

// Fills the ellipse of the box [left, right) x [top, bottom) with one colour; the outline has the same
// colour, so it is part of the fill. Clipped to the picture; an empty box draws nothing.
void FillEllipse(Bitmap& picture, int left, int top, int right, int bottom, std::uint8_t blue,
                 std::uint8_t green, std::uint8_t red);

}  // namespace gr
