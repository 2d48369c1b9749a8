/*
 * Checks the ellipse shapes given by EllipseRowSpan and FillEllipse against a reference that
 * answers pixel by pixel, and against a few shapes written out by hand. The span tests go through
 * shapeOf, which turns the spans of a box into rows of text that can be compared by character. The
 * fill test paints into a small white picture instead and looks at every pixel, so clipping and
 * stray writes show as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/styles/ellipse.h"
#include "reference/styles_reference_painting.h"

namespace gr {
namespace {

// Which pixels of a w x h box the span rule paints, as rows of 'X' and '.'.
std::vector<std::string> shapeOf(int w, int h) {
    std::vector<std::string> rows;
    for (int j = 0; j < h; ++j) {
        const EllipseSpan span = EllipseRowSpan(w, h, j);
        std::string row(static_cast<std::size_t>(w), '.');
        // The span is half-open: left 1 and right 4 in a box 5 wide give ".XXX.".
        for (int i = span.left; i < span.right; ++i)
            row[static_cast<std::size_t>(i)] = 'X';
        rows.push_back(row);
    }
    return rows;
}

// Every dab shape: widths 1..8, heights 2..9, and a few beyond.
TEST(Ellipse, SpansFollowTheRuleAreSymmetricCoverTheMiddleAndStayInTheBox) {
    for (int w = 1; w <= 12; ++w) {
        for (int h = 1; h <= 12; ++h) {
            const auto shape = shapeOf(w, h);
            for (int j = 0; j < h; ++j) {
                const EllipseSpan span = EllipseRowSpan(w, h, j);
                ASSERT_GE(span.left, 0) << w << "x" << h << " row " << j;
                ASSERT_LE(span.right, w) << w << "x" << h << " row " << j;
                ASSERT_LT(span.left, span.right) << "every row paints something, " << w << "x" << h;
                for (int i = 0; i < w; ++i) {
                    const bool painted = shape[j][i] == 'X';
                    // A span can only describe one unbroken run, so agreeing with the reference at
                    // every column also proves that the row has no gaps.
                    ASSERT_EQ(painted, reference::EllipseCovers(w, h, i, j))
                        << w << "x" << h << " (" << i << ", " << j << ")";
                    ASSERT_EQ(painted, shape[j][w - 1 - i] == 'X') << "left-right symmetry " << w << "x" << h;
                    ASSERT_EQ(painted, shape[h - 1 - j][i] == 'X') << "top-bottom symmetry " << w << "x" << h;
                }
            }
            // Middle rows and columns reach the box's edges (two of each for an even side).
            for (int j : {(h - 1) / 2, h / 2})
                EXPECT_EQ(shape[j], std::string(w, 'X')) << w << "x" << h;
            // A width of 5 gives column 2 twice, a width of 8 gives columns 3 and 4.
            for (int i : {(w - 1) / 2, w / 2})
                for (int j = 0; j < h; ++j)
                    EXPECT_EQ(shape[j][i], 'X') << w << "x" << h;
        }
    }
}

TEST(Ellipse, SmallShapesLookLikeEllipses) {
    EXPECT_EQ(shapeOf(1, 5), (std::vector<std::string>{"X", "X", "X", "X", "X"}));  // a vertical line
    // Symmetry leaves a row of width 2 either full or empty, and no row may be empty, so such a
    // box is always solid.
    EXPECT_EQ(shapeOf(2, 3), (std::vector<std::string>{"XX", "XX", "XX"}));
    EXPECT_EQ(shapeOf(5, 5), (std::vector<std::string>{".XXX.", "XXXXX", "XXXXX", "XXXXX", ".XXX."}));
    EXPECT_EQ(shapeOf(8, 4), (std::vector<std::string>{".XXXXXX.", "XXXXXXXX", "XXXXXXXX", ".XXXXXX."}));
    EXPECT_EQ(shapeOf(3, 9),
              (std::vector<std::string>{".X.", "XXX", "XXX", "XXX", "XXX", "XXX", "XXX", "XXX", ".X."}));
}

TEST(Ellipse, FillPaintsOnlyTheBoxClippedToThePicture) {
    struct Case {
        int left, top, right, bottom;
    };
    // In order: one row past the bottom edge, over the top left corner, over the bottom right
    // corner, exactly the picture, no width, and no height. The last two must leave the picture
    // white.
    const Case cases[] = {{3, 2, 9, 9},  {-2, -3, 4, 3}, {7, 6, 14, 12},
                          {0, 0, 10, 8}, {5, 5, 5, 9},   {4, 4, 8, 4}};
    for (const Case& c : cases) {
        Bitmap picture(10, 8);
        FillEllipse(picture, c.left, c.top, c.right, c.bottom, 1, 2, 3);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const bool inBox = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                // The ellipse belongs to the whole box, not to its visible part: for the box from
                // (-2, -3) to (4, 3), picture pixel (0, 0) is pixel (2, 3) of a 6 x 6 shape.
                // Testing inBox first keeps the reference from being asked about an empty box.
                const bool expected = inBox && reference::EllipseCovers(c.right - c.left, c.bottom - c.top,
                                                                        x - c.left, y - c.top);
                const std::uint8_t* p = picture.row(y) + 3 * x;
                if (expected) {
                    ASSERT_TRUE(p[0] == 1 && p[1] == 2 && p[2] == 3)
                        << "(" << x << ", " << y << ") box " << c.left;
                } else {
                    ASSERT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255)
                        << "(" << x << ", " << y << ") box " << c.left;
                }
            }
        }
    }
}

}  // namespace
}  // namespace gr
