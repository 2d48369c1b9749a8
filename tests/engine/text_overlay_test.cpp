/*
 * Checks where a text lands on a picture, how it is blended in, and that a preview of it can be
 * taken away without trace. Small rasterisers with known measures or known dots take the place of
 * a real font, so positions and colours can be worked out by hand; block glyphs serve where the
 * engine is compared with a plain reference. A position goes from the settings through measuring
 * and placing to clamping, and then to the corner where drawing starts. The preview tests keep a
 * strict order: an earlier preview is erased before the next is written, and the last one before
 * the picture is compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/text/text_overlay.h"
#include "reference/text_reference.h"
#include "support/block_font.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

// Measures only: every character 10 pixels wide, cells 24 high, as the worked examples assume
// ("Graphitorium" is 120 wide, 130 with its blank).
class FixedMeasures : public TextRasteriser {
  public:
    // The font is ignored, so bold and italic cannot change a character's width; a style shows in
    // the placement only through what the measuring adds for it.
    int textWidth(const TextFont&, const std::string& text) const override {
        return 10 * static_cast<int>(text.size());
    }
    int textHeight(const TextFont&, const std::string&) const override { return 24; }
    void drawText(Bitmap&, int, int, const TextFont&, ColourValue, const std::string&) const override {}
    int overhang(const TextFont&) const override { return 0; }
};

// Gives the three bytes in their stored order, blue first, as ints. There is no bounds check, so
// callers must stay inside the picture.
std::array<int, 3> pixelAt(const Bitmap& picture, int x, int y) {
    const std::uint8_t* p = picture.row(y) + 3 * x;
    return {p[0], p[1], p[2]};
}

TEST(TextPlacement, WorkedValuesForEveryPlacementWithAndWithoutFrameAndItalic) {
    // A 1000 x 700 drawing, alone or in a 150-pixel margin (75 a side): tw 120, th 24, and tr 130 for
    // italic alone. Bold italic measures without the blank.
    struct Case {
        int placement;
        bool framed;
        int style;  // 0 plain, 1 italic, 2 bold italic
        TextPosition expected;
    };
    std::vector<Case> cases;
    for (int style : {0, 1, 2}) {
        // The right-hand placements keep 3 pixels free: 1000 - 120 - 3 = 877, and 1000 - 130 - 3 =
        // 867 for italic alone. Inside the margin both move by 75, to 952 and 942.
        const int rightPlain = style == 1 ? 867 : 877;
        const int rightFramed = style == 1 ? 942 : 952;
        // Indexed by placement; entry 0 is the current position, handed back as it came in. The
        // centre ignores the italic blank, (1000 - 120) / 2 = 440. The middle is (700 - 24) / 2 =
        // 338 and the bottom 700 + 3 - 24 = 679.
        const std::array<TextPosition, 10> plain = {
            TextPosition{11, 22}, {3, 3},   {440, 3},   {rightPlain, 3},  {3, 338}, {440, 338},
            {rightPlain, 338},    {3, 679}, {440, 679}, {rightPlain, 679}};
        // Each value but entry 0 is the plain one plus 75: 3 becomes 78, 440 becomes 515 and 679
        // becomes 754. Entry 0 counts from the whole picture, so the margin does not move it.
        const std::array<TextPosition, 10> framed = {
            TextPosition{11, 22}, {78, 78},           {515, 78}, {rightFramed, 78}, {78, 413},
            {515, 413},           {rightFramed, 413}, {78, 754}, {515, 754},        {rightFramed, 754}};
        for (int p = 0; p < kTextPlacementCount; ++p) {
            cases.push_back({p, false, style, plain[static_cast<std::size_t>(p)]});
            cases.push_back({p, true, style, framed[static_cast<std::size_t>(p)]});
        }
    }
    const FixedMeasures measures;
    for (const Case& c : cases) {
        TextSettings settings;
        settings.font.italic = c.style >= 1;
        settings.font.bold = c.style == 2;
        settings.placement = c.placement;
        const int W = c.framed ? 1150 : 1000;
        const int H = c.framed ? 850 : 700;
        // Placing takes both the whole size and the drawing's size, since half their difference is
        // the margin, (1150 - 1000) / 2 = 75. Clamping looks at the whole size only.
        const TextPosition got = clampTextPosition(
            placeText(c.placement, {11, 22}, W, H, 1000, 700, measureText(settings, measures)), W, H);
        EXPECT_EQ(got, c.expected) << "placement " << c.placement << (c.framed ? " framed" : "") << " style "
                                   << c.style;
        EXPECT_EQ(got, reference::SetPos(c.placement, {11, 22}, W, H, 1000, 700, settings, measures, W, H));
    }
    // The preview of placement 9 without frame is drawn at (876, 674).
    EXPECT_EQ(textCorner({877, 679}), (TextPosition{876, 674}));
}

TEST(TextPlacement, PositionsOutsideThePictureAreClampedByTheScrollBars) {
    const FixedMeasures measures;
    TextSettings settings;  // 120 wide, 24 high
    struct Case {
        int placement, W, H;
        TextPosition current, expected;
    };
    // Positions are held to 0..W and 0..H with both ends allowed, so 500 becomes 100 and 70
    // becomes 50. The centre comes from (100 - 120) / 2 = -10 and (50 - 24) / 2 = 13, the bottom
    // right from 100 - 120 - 3 = -23 and 10 + 3 - 24 = -11.
    const std::vector<Case> cases = {
        {tpCenter, 100, 50, {0, 0}, {0, 13}},            // wider than the picture: x -10 becomes 0
        {tpBottomRight, 100, 10, {0, 0}, {0, 0}},        // x -23, y -11
        {tpUserDefined, 100, 50, {500, 70}, {100, 50}},  // stored positions beyond the new size
        {tpUserDefined, 100, 50, {-4, 7}, {0, 7}},
        {42, 100, 50, {30, 7}, {30, 7}},  // an index outside the list keeps the position
    };
    for (const Case& c : cases) {
        settings.placement = c.placement;
        const TextPosition got = clampTextPosition(
            placeText(c.placement, c.current, c.W, c.H, c.W, c.H, measureText(settings, measures)), c.W, c.H);
        EXPECT_EQ(got, c.expected) << "placement " << c.placement;
    }
}

// One dot of the glyph colour at the doubled picture's (1, 0): with the text drawn at (-2, 0), the
// rasteriser puts it at its own (3, 0).
class DotFont : public TextRasteriser {
  public:
    int textWidth(const TextFont&, const std::string&) const override { return 0; }
    int textHeight(const TextFont&, const std::string&) const override { return 1; }
    void drawText(Bitmap& picture, int x, int y, const TextFont& font, ColourValue colour,
                  const std::string&) const override {
        // Recorded before the bounds check, so a call whose dot falls outside the picture still
        // counts.
        sizes.push_back(font.size);
        // For x = -2 this is column 1 of the doubled picture, which halves to column 0 of the
        // text's box.
        const int X = x + 3;
        if (X < 0 || y < 0 || X >= picture.width() || y >= picture.height()) return;
        std::uint8_t* p = picture.row(y) + 3 * X;
        p[0] = static_cast<std::uint8_t>(colourBlue(colour));
        p[1] = static_cast<std::uint8_t>(colourGreen(colour));
        p[2] = static_cast<std::uint8_t>(colourRed(colour));
    }
    // Matches the 3 added to x in the drawing: the dot lies that far from the drawing point
    // although the text measures 0 wide.
    int overhang(const TextFont&) const override { return 3; }
    // Mutable because drawing is const in the interface, yet the test has to see which sizes were
    // asked for.
    mutable std::vector<int> sizes;
};

TEST(WriteAntiAlias, AveragesEachTwoByTwoBlockTruncating) {
    // Background blue 101, green 200, red 3; the dot is blue 255, green 0, red 2. The first block
    // holds the dot and three background pixels: (3 * 101 + 255) >> 2 = 139, (3 * 200 + 0) >> 2 =
    // 150, (3 * 3 + 2) >> 2 = 2. The box is TextWidth + 10 = 10 by TextHeight = 1 pixels.
    Bitmap canvas = test::uniformPicture(14, 3, 101, 200, 3);
    const Bitmap before = canvas;
    const DotFont dot;
    TextFont font;
    font.size = 15;
    WriteAntiAlias(canvas, 2, 1, "x", font, rgbColour(2, 0, 255), dot);
    // The single entry also proves that the text is drawn just once.
    EXPECT_EQ(dot.sizes, std::vector<int>{30}) << "the text is drawn at twice the size";
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 14; ++x) {
            // The box's corner is (2, 1) and the dot sits in its first block. The other blocks
            // average four equal pixels, (4 * 101) >> 2 = 101, so the rest of the canvas must come
            // back unchanged, inside the box as well as outside.
            const auto expected =
                (x == 2 && y == 1) ? std::array<int, 3>{139, 150, 2} : pixelAt(before, x, y);
            EXPECT_EQ(pixelAt(canvas, x, y), expected) << x << "," << y;
        }
}

TEST(WriteAntiAlias, MatchesThePlainTranscriptionAtEveryEdge) {
    const test::BlockFont blocks;
    std::vector<TextFont> fonts(3);
    fonts[0].size = 9;
    fonts[1].size = 15;
    fonts[1].italic = true;
    fonts[2].size = 4;
    fonts[2].bold = true;
    for (const int threads : test::kThreadCounts) {
        const test::EngineThreads scoped(threads);
        for (const test::Size size : test::awkwardSizes()) {
            const Bitmap picture =
                test::randomPicture(size.width, size.height, 7u + static_cast<unsigned>(size.width));
            // Beside the origin and the middle, these put the box across the top left and bottom
            // right edges, past the right edge and far out to the left, so that clipping is met on
            // each side.
            const std::vector<TextPosition> corners = {{0, 0},
                                                       {-7, -3},
                                                       {size.width - 5, size.height - 2},
                                                       {size.width / 2, size.height / 2},
                                                       {size.width + 3, 0},
                                                       {-200, size.height - 1}};
            for (const TextFont& font : fonts) {
                for (const TextPosition corner : corners) {
                    // Both versions write in place, so each needs its own copy of the untouched
                    // picture; on a shared one the text would be blended twice.
                    Bitmap fast = picture;
                    Bitmap plain = picture;
                    WriteAntiAlias(fast, corner.x, corner.y, "Ab c ", font, rgbColour(250, 10, 90), blocks);
                    reference::WriteAntiAlias(plain, corner.x, corner.y, "Ab c ", font,
                                              rgbColour(250, 10, 90), blocks);
                    ASSERT_EQ(test::firstDifference(plain, fast), "")
                        << size.width << "x" << size.height << " at " << corner.x << "," << corner.y
                        << " size " << font.size << " threads " << threads;
                }
            }
        }
    }
}

TEST(WriteAntiAlias, UniformBackgroundComesBackWhereNoGlyphFalls) {
    const test::BlockFont blocks;
    TextFont font;
    font.size = 12;
    Bitmap canvas = test::uniformPicture(120, 40, 30, 60, 90);
    // A blank only: no glyph at all, so the whole box round-trips.
    WriteAntiAlias(canvas, 5, 5, "   ", font, rgbColour(255, 255, 255), blocks);
    EXPECT_EQ(test::firstDifference(test::uniformPicture(120, 40, 30, 60, 90), canvas), "");
    // Text: outside the box of TextWidth + 10 by TextHeight nothing changes, nor in the box's last
    // columns, which no glyph reaches; some pixels inside take a mixed colour.
    WriteAntiAlias(canvas, 5, 5, "AB", font, rgbColour(255, 255, 255), blocks);
    const int w = blocks.textWidth(font, "AB") + 10;
    const int h = blocks.textHeight(font, "AB");
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) {
            const bool inBox = x >= 5 && x < 5 + w && y >= 5 && y < 5 + h;
            // w - 9 is the text width + 1, so this names the last nine of the ten columns that the
            // box has beyond the text.
            const bool lastColumns = x >= 5 + w - 9;
            if (!inBox || lastColumns) {
                EXPECT_EQ(pixelAt(canvas, x, y), (std::array<int, 3>{30, 60, 90})) << x << "," << y;
            }
        }
    bool mixed = false;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) {
            const auto p = pixelAt(canvas, x, y);
            // Blue is 30 in the background and 255 in the glyphs, so a value strictly between them
            // can come only from averaging: one glyph pixel in a block of four gives (3 * 30 +
            // 255) >> 2 = 86.
            mixed = mixed || (p[0] > 30 && p[0] < 255);
        }
    EXPECT_TRUE(mixed) << "glyph edges are mixed with the background";
}

TEST(TextPreview, EraseLeavesThePictureByteIdentical) {
    const test::BlockFont blocks;
    for (const test::Size size : test::awkwardSizes()) {
        Bitmap picture = test::photoLikePicture(size.width, size.height, 3);
        const Bitmap original = picture;
        TextSettings settings;
        settings.font.size = 11;
        TextPreview preview;
        // Several redraws as the user moves the text about, off every edge: each erases the last.
        const std::vector<TextPosition> positions = {
            {0, 0}, {size.width, size.height}, {size.width / 2, 3}, {-40, -40}, {3, size.height - 1}};
        for (const TextPosition position : positions) {
            // The old preview has to go before the next write; otherwise the new text would be
            // laid over the old, and the pixels beneath the old one could no longer be taken from
            // the picture.
            if (preview.shown()) preview.erase(picture);
            preview.write(picture, settings, position, blocks);
            preview.setShown(true);
            // Lengthened after the write, so the settings no longer describe the text on the
            // picture. The erase is given only the picture and must rely on what the write kept.
            settings.text += "x";  // the box changes size too
        }
        // The loop ends with a preview still showing, so this erase is needed before the
        // comparison.
        preview.erase(picture);
        ASSERT_EQ(test::firstDifference(original, picture), "") << size.width << "x" << size.height;
    }
}

// Letters that reach out of their cell: an accent above it and a tail left of it.
class OverhangingFont : public test::BlockFont {
  public:
    void drawText(Bitmap& picture, int x, int y, const TextFont& font, ColourValue colour,
                  const std::string& text) const override {
        BlockFont::drawText(picture, x, y, font, colour, text);
        // Both marks are written in 7 whatever the text colour, so a test can recognise them. Each
        // is clipped on its own, so near an edge one may appear without the other.
        for (const TextPosition p : {TextPosition{x + 1, y - 3}, TextPosition{x - 4, y + 2}}) {
            if (p.x < 0 || p.y < 0 || p.x >= picture.width() || p.y >= picture.height()) continue;
            std::fill_n(picture.row(p.y) + 3 * p.x, 3, std::uint8_t{7});
        }
    }
    // Covers the mark that reaches furthest, 4 to the left; the accent needs 3. A smaller value
    // would understate the area a preview has to restore.
    int overhang(const TextFont&) const override { return 4; }
};

TEST(TextPreview, LettersReachingOutOfTheirCellLeaveNoTrace) {
    const OverhangingFont font;
    Bitmap picture = test::uniformPicture(60, 40, 200, 200, 200);
    const Bitmap original = picture;
    TextSettings settings;
    settings.font.size = 9;
    TextPreview preview;
    // The second position is near the top left corner, where marks may fall off the picture; the
    // third moves back inside, so anything left behind at the edge would still be there at the
    // final comparison.
    for (const TextPosition position : {TextPosition{20, 20}, TextPosition{2, 4}, TextPosition{30, 10}}) {
        if (preview.shown()) preview.erase(picture);
        preview.write(picture, settings, position, font);
        preview.setShown(true);
        const TextPosition corner = textCorner(position);
        // The accent can be looked for only where its row exists. Finding it proves that the mark
        // was really drawn, without which a clean erase would show nothing. It arrives as 7 on a
        // background of 200, so the preview does not average it as the final text is averaged.
        if (corner.y - 3 >= 0) {
            ASSERT_EQ(pixelAt(picture, corner.x + 1, corner.y - 3), (std::array<int, 3>{7, 7, 7}));
        }
    }
    preview.erase(picture);
    EXPECT_EQ(test::firstDifference(original, picture), "");
}

TEST(ApplyTextOverlay, MatchesTheTextWindowsActivationAndConfirmation) {
    // The whole window sequence (save, preview, erase, confirm) leaves exactly what the step writes,
    // at every placement, framed or not, with the text partly off the picture at the small sizes.
    const test::BlockFont blocks;
    for (const int threads : test::kThreadCounts) {
        const test::EngineThreads scoped(threads);
        for (const test::Size size : test::awkwardSizes()) {
            for (int placement = 0; placement < kTextPlacementCount; ++placement) {
                for (const bool framed : {false, true}) {
                    // A frame takes 8 columns and 6 rows, but at least 1 pixel of drawing remains:
                    // a picture 5 wide gives 1, not -3.
                    const int SW = framed ? std::max(1, size.width - 8) : size.width;
                    const int SH = framed ? std::max(1, size.height - 6) : size.height;
                    const Bitmap picture =
                        test::randomPicture(size.width, size.height, 11u + static_cast<unsigned>(placement));
                    TextSettings settings;
                    settings.font.size = 10;
                    settings.font.italic = placement % 2 == 0;
                    settings.placement = placement;
                    settings.x = 2 * size.width / 3;  // placement 0 keeps it, clamped
                    // Below the bottom edge at every size, so placement 0 has to be clamped from
                    // height + 40 back to height.
                    settings.y = size.height + 40;
                    // Copied before either run, because the overlay writes the position it settled
                    // on back into its settings. That position is a result as much as the pixels
                    // are, and both are compared.
                    TextSettings plainSettings = settings;
                    Bitmap fast = picture;
                    Bitmap plain = picture;
                    ApplyTextOverlay(fast, SW, SH, settings, blocks);
                    reference::ApplyTextOverlay(plain, SW, SH, plainSettings, blocks);
                    ASSERT_EQ(test::firstDifference(plain, fast), "")
                        << size.width << "x" << size.height << " placement " << placement << " framed "
                        << framed;
                    EXPECT_EQ(settings.x, plainSettings.x);
                    EXPECT_EQ(settings.y, plainSettings.y);
                }
            }
        }
    }
}

TEST(ApplyTextOverlay, EmptyTextChangesNothing) {
    const test::BlockFont blocks;
    Bitmap picture = test::randomPicture(50, 30, 5);
    const Bitmap original = picture;
    TextSettings settings;
    settings.text.clear();
    // The position is still worked out and stored although no pixel changes: the untouched default
    // placement gives x = 50 - 0 - 3 = 47.
    ApplyTextOverlay(picture, 50, 30, settings, blocks);
    EXPECT_EQ(test::firstDifference(original, picture), "");
    EXPECT_EQ(settings.x, 50 - 3);  // bottom right of an empty text: tw 0
    EXPECT_EQ(settings.y, 30 + 3 - blocks.textHeight(settings.font, ""));
}

}  // namespace
}  // namespace gr
