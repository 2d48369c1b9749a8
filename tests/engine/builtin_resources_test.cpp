// The pictures the program carries, read back the way the program reads them: from the embedded
// files, through the engine's own decoders. These are the properties the drawing styles and the
// frame step rely on.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/codecs/picture_file.h"
#include "engine/resources/builtin_resources.h"

namespace gr {
namespace {

Bitmap decodeResource(const std::string& name) {
    const auto bytes = findBuiltinResource(name);
    if (bytes.empty()) throw std::runtime_error("no built-in file " + name);
    return lowerCaseExtension(name) == ".bmp" ? decodeBmp(bytes, name) : decodeJpeg(bytes, name);
}

int grey(const Bitmap& b, int x, int y) {
    return b.row(y)[3 * x];
}

bool isGreyEverywhere(const Bitmap& b) {
    for (int y = 0; y < b.height(); ++y) {
        const std::uint8_t* row = b.row(y);
        for (int x = 0; x < b.width(); ++x) {
            if (row[3 * x] != row[3 * x + 1] || row[3 * x] != row[3 * x + 2]) return false;
        }
    }
    return true;
}

double mean(const Bitmap& b) {
    double sum = 0.0;
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x)
            sum += grey(b, x, y);
    }
    return sum / (static_cast<double>(b.width()) * b.height());
}

// Mean absolute difference between two columns (or two rows) of a grey picture.
double columnDifference(const Bitmap& b, int x1, int x2) {
    double sum = 0.0;
    for (int y = 0; y < b.height(); ++y)
        sum += std::abs(grey(b, x1, y) - grey(b, x2, y));
    return sum / b.height();
}
double rowDifference(const Bitmap& b, int y1, int y2) {
    double sum = 0.0;
    for (int x = 0; x < b.width(); ++x)
        sum += std::abs(grey(b, x, y1) - grey(b, x, y2));
    return sum / b.width();
}

// A tile repeats without a visible seam when the step from its last column to its first is no
// larger than the steps between neighbouring columns inside it (and the same for rows). A tile cut
// from a larger pattern fails this: across the seam the two columns are unrelated.
void expectSeamless(const Bitmap& b, const std::string& name) {
    double inside = 0.0;
    for (int x = 0; x + 1 < b.width(); ++x)
        inside = std::max(inside, columnDifference(b, x, x + 1));
    EXPECT_LE(columnDifference(b, b.width() - 1, 0), inside + 1.0)
        << name << ": seam between last and first column";
    inside = 0.0;
    for (int y = 0; y + 1 < b.height(); ++y)
        inside = std::max(inside, rowDifference(b, y, y + 1));
    EXPECT_LE(rowDifference(b, b.height() - 1, 0), inside + 1.0)
        << name << ": seam between last and first row";
}

TEST(BuiltinResources, EveryPictureIsThereWithItsSize) {
    struct Expected {
        std::string name;
        int width, height;
    };
    std::vector<Expected> expected{{"hatching.bmp", 512, 166}, {"sample.jpg", 462, 600}};
    for (int i = 0; i <= 8; ++i)
        expected.push_back({"ink" + std::to_string(i) + ".bmp", 100, 200});
    for (int i = 1; i <= 10; ++i)
        expected.push_back({"texture" + std::to_string(i) + ".bmp", 256, 256});
    for (int i = 1; i <= 5; ++i)
        expected.push_back({"frame" + std::to_string(i) + ".jpg", 4800, 3600});
    for (const auto& e : expected) {
        const Bitmap b = decodeResource(e.name);
        EXPECT_EQ(b.width(), e.width) << e.name;
        EXPECT_EQ(b.height(), e.height) << e.name;
    }
}

TEST(BuiltinResources, HatchingStripFollowsTheToneCurveOfThePencilFilter) {
    const Bitmap strip = decodeResource("hatching.bmp");
    ASSERT_TRUE(isGreyEverywhere(strip));
    // grey level, mean tone over rows 1..163, darkest, lightest; columns between rows interpolate.
    constexpr std::array<std::array<double, 4>, 9> table{{{0, 38, 20, 73},
                                                          {32, 48, 21, 81},
                                                          {64, 81, 40, 118},
                                                          {96, 120, 72, 181},
                                                          {128, 182, 139, 238},
                                                          {160, 221, 174, 251},
                                                          {192, 243, 209, 251},
                                                          {224, 251, 244, 251},
                                                          {255, 251, 251, 251}}};
    for (int g = 0; g <= 255; ++g) {
        std::size_t i = 1;
        while (table[i][0] < g)
            ++i;
        const double t = (g - table[i - 1][0]) / (table[i][0] - table[i - 1][0]);
        const auto want = [&](int k) { return table[i - 1][k] + t * (table[i][k] - table[i - 1][k]); };
        double sum = 0.0;
        int darkest = 255, lightest = 0;
        for (int y = 1; y <= 163; ++y) {
            const int v = grey(strip, 2 * g, y);
            sum += v;
            darkest = std::min(darkest, v);
            lightest = std::max(lightest, v);
        }
        EXPECT_NEAR(sum / 163.0, want(1), 1.0) << "mean tone of grey level " << g;
        EXPECT_NEAR(darkest, want(2), 1.0) << "darkest of grey level " << g;
        EXPECT_NEAR(lightest, want(3), 1.0) << "lightest of grey level " << g;
    }
}

TEST(BuiltinResources, InkTilesHaveTheirMeanTonesAndRepeatWithoutSeams) {
    constexpr std::array<double, 9> means{31, 56, 86, 159, 185, 204, 225, 244, 253};
    for (int i = 0; i < 9; ++i) {
        const std::string name = "ink" + std::to_string(i) + ".bmp";
        const Bitmap tile = decodeResource(name);
        EXPECT_TRUE(isGreyEverywhere(tile)) << name;
        EXPECT_NEAR(mean(tile), means[i], 1.0) << name;
        expectSeamless(tile, name);
    }
}

TEST(BuiltinResources, PaperTexturesSitAround128AreDistinctAndRepeatWithoutSeams) {
    std::vector<Bitmap> textures;
    for (int i = 1; i <= 10; ++i) {
        const std::string name = "texture" + std::to_string(i) + ".bmp";
        textures.push_back(decodeResource(name));
        const Bitmap& t = textures.back();
        EXPECT_TRUE(isGreyEverywhere(t)) << name;
        int low = 255, high = 0;
        double squares = 0.0;
        const double m = mean(t);
        for (int y = 0; y < t.height(); ++y) {
            for (int x = 0; x < t.width(); ++x) {
                low = std::min(low, grey(t, x, y));
                high = std::max(high, grey(t, x, y));
                squares += (grey(t, x, y) - m) * (grey(t, x, y) - m);
            }
        }
        EXPECT_GE(low, 86) << name;
        EXPECT_LE(high, 176) << name;
        EXPECT_NEAR(m, 128.0, 3.0) << name;
        EXPECT_GE(std::sqrt(squares / (256.0 * 256.0)), 5.0) << name << " is too plain to show";
        expectSeamless(t, name);
    }
    for (std::size_t a = 0; a < textures.size(); ++a) {
        for (std::size_t b = a + 1; b < textures.size(); ++b) {
            double difference = 0.0;
            for (int y = 0; y < 256; ++y) {
                for (int x = 0; x < 256; ++x)
                    difference += std::abs(grey(textures[a], x, y) - grey(textures[b], x, y));
            }
            EXPECT_GE(difference / (256.0 * 256.0), 6.0)
                << "textures " << a + 1 << " and " << b + 1 << " look alike";
        }
    }
}

// The frame step's brightness test: the colour value red + 256 green + 65536 blue above 16003007.
bool isBright(const Bitmap& b, int x, int y) {
    const std::uint8_t* p = b.row(y) + 3 * x;
    const std::uint32_t value = p[2] + 256u * p[1] + 65536u * p[0];
    return value > 16003007u;
}

TEST(BuiltinResources, FramePicturesHaveAWhiteOpeningTheScanFindsAndADarkFrame) {
    for (int n = 1; n <= 5; ++n) {
        const std::string name = "frame" + std::to_string(n) + ".jpg";
        const Bitmap f = decodeResource(name);
        const int w = f.width(), h = f.height();
        // Large enough that a twelve-megapixel drawing's frame is hardly enlarged.
        EXPECT_GE(std::max(w, h), 4800) << name;
        const int cx = w / 2, cy = h / 2;
        ASSERT_TRUE(isBright(f, w / 4, cy) && isBright(f, w - w / 4, cy) && isBright(f, cx, h / 4) &&
                    isBright(f, cx, h - h / 4))
            << name << ": the scan points are not in the opening";

        // The scan of the frame step: from the quarter points outwards to the first dark pixel.
        int left = 0, right = 0, top = 0, bottom = 0;
        for (int x = w / 4; isBright(f, x, cy) && x > 0; --x)
            left = x;
        for (int x = w - w / 4; isBright(f, x, cy) && x < w - 1; ++x)
            right = w - x - 3;
        for (int y = h / 4; isBright(f, cx, y) && y > 0; --y)
            top = y;
        for (int y = h - h / 4; isBright(f, cx, y) && y < h - 1; ++y)
            bottom = h - y - 3;

        // Border widths between a twentieth and a tenth of the width.
        for (int border : {left, right + 2, top, bottom + 2}) {
            EXPECT_GE(border, w / 20) << name;
            EXPECT_LE(border, w / 10) << name;
        }
        // The opening is pure white inside; on its outermost ring JPEG's half-resolution colour may
        // shift a channel by a few levels, but it stays bright. Nothing outside it passes for bright.
        const int openRight = w - right - 2, openBottom = h - bottom - 2;
        int notWhite = 0, notNearWhite = 0, brightFrame = 0;
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* row = f.row(y);
            for (int x = 0; x < w; ++x) {
                const bool inOpening = x >= left && x < openRight && y >= top && y < openBottom;
                const bool onEdge = x < left + 2 || x >= openRight - 2 || y < top + 2 || y >= openBottom - 2;
                const int least = std::min({row[3 * x], row[3 * x + 1], row[3 * x + 2]});
                if (inOpening && !onEdge && least != 255) ++notWhite;
                if (inOpening && (least < 250 || !isBright(f, x, y))) ++notNearWhite;
                if (!inOpening && isBright(f, x, y)) ++brightFrame;
            }
        }
        EXPECT_EQ(notWhite, 0) << name << ": opening pixels that are not pure white";
        EXPECT_EQ(notNearWhite, 0) << name << ": opening pixels at the edge that are not near white";
        EXPECT_EQ(brightFrame, 0) << name << ": frame pixels that pass for the opening";
    }
}

}  // namespace
}  // namespace gr
