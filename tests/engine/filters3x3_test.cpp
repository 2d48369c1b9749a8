#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/neighbourhood/filters3x3.h"
#include "reference/ops_reference.h"
#include "support/comparison.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

using Filter = void (*)(Bitmap&);

struct NamedFilter {
    const char* name;
    Filter engine;
    Filter reference;
};

std::ostream& operator<<(std::ostream& out, const NamedFilter& f) {
    return out << f.name;
}

const std::vector<NamedFilter> kFilters = {
    {"BoxBlur3x3", BoxBlur3x3, reference::BoxBlur3x3},
    {"Soften3x3", Soften3x3, reference::Soften3x3},
    {"Sharpen3x3", Sharpen3x3, reference::Sharpen3x3},
};

// A 3 x 3 picture, one channel value per pixel (the same in all three channels), row by row.
Bitmap block(const std::array<int, 9>& values) {
    Bitmap picture(3, 3);
    for (int i = 0; i < 9; ++i) {
        std::uint8_t* p = picture.row(i / 3) + 3 * (i % 3);
        p[0] = p[1] = p[2] = static_cast<std::uint8_t>(values[static_cast<std::size_t>(i)]);
    }
    return picture;
}

TEST(Filters3x3, WorkedCentres) {
    struct Case {
        const char* what;
        Filter filter;
        std::array<int, 9> values;
        int centre;
    };
    const std::vector<Case> cases = {
        {"box blur of one 255 among 0", BoxBlur3x3, {0, 0, 0, 0, 255, 0, 0, 0, 0}, 28},
        {"soften truncates the mean first", Soften3x3, {0, 0, 0, 0, 90, 0, 0, 0, 0}, 36},
        {"sharpen against brighter neighbours",
         Sharpen3x3,
         {200, 200, 200, 200, 100, 200, 200, 200, 200},
         75},
        {"sharpen clamps 318 after the division", Sharpen3x3, {0, 0, 0, 0, 255, 0, 0, 0, 0}, 255},
        {"sharpen clamps negatives before it", Sharpen3x3, {255, 255, 255, 255, 0, 255, 255, 255, 255}, 0},
        {"sharpen truncates 50 / 4", Sharpen3x3, {1, 1, 1, 1, 10, 1, 1, 1, 0}, 12},
        // 5 * 1 - 9 = -4 is clamped to 0 before the division (-4 div 4 would wrap to 255 as a byte)
        {"sharpen near zero", Sharpen3x3, {9, 9, 9, 9, 1, 9, 9, 9, 9}, 0},
    };
    for (const Case& c : cases) {
        Bitmap picture = block(c.values);
        const Bitmap before = picture;
        c.filter(picture);
        for (int i = 0; i < 9; ++i) {
            const int x = i % 3, y = i / 3;
            const int expected = i == 4 ? c.centre : c.values[static_cast<std::size_t>(i)];
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_EQ(picture.row(y)[3 * x + ch], expected) << c.what << " pixel " << i;
        }
    }
}

TEST(Filters3x3, NeighbourhoodsSeeThePictureFromBeforeThePass) {
    // A one-pixel vertical line of 255 on 0: with the box blur, the line and both columns beside it
    // become 85 on every interior row. A pass that read values it had already written would give
    // other values right of column 2.
    Bitmap picture(7, 5);
    picture.fill(0, 0, 0);
    for (int y = 0; y < 5; ++y)
        std::memset(picture.row(y) + 3 * 3, 255, 3);
    BoxBlur3x3(picture);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            int expected = 0;
            if (x == 3) expected = 255;  // border rows keep the line
            if (y >= 1 && y <= 3 && x >= 2 && x <= 4) expected = 85;
            ASSERT_EQ(picture.row(y)[3 * x + 1], expected) << "(" << x << ", " << y << ")";
        }
    }
}

TEST(Filters3x3, BorderSmallAndUniformPicturesUnchanged) {
    for (const NamedFilter& f : kFilters) {
        for (const test::Size size : {test::Size{1, 1}, {2, 9}, {9, 2}, {2, 2}}) {
            const Bitmap original = test::randomPicture(size.width, size.height, 3);
            Bitmap picture = original;
            f.engine(picture);
            EXPECT_EQ(test::firstDifference(original, picture), "") << f.name;
        }
        Bitmap uniform = test::uniformPicture(13, 11, 3, 140, 255);
        const Bitmap uniformBefore = uniform;
        f.engine(uniform);
        EXPECT_EQ(test::firstDifference(uniformBefore, uniform), "") << f.name;

        const Bitmap original = test::randomPicture(31, 17, 8);
        Bitmap picture = original;
        f.engine(picture);
        for (int y = 0; y < 17; ++y) {
            for (int x = 0; x < 31; ++x) {
                if (x != 0 && y != 0 && x != 30 && y != 16) continue;
                for (int ch = 0; ch < 3; ++ch) {
                    ASSERT_EQ(picture.row(y)[3 * x + ch], original.row(y)[3 * x + ch]) << f.name << " border";
                }
            }
        }
    }
}

TEST(Filters3x3, MatchReferenceAtEveryThreadCount) {
    std::uint32_t seed = 40;
    std::vector<test::TestPicture> pictures = test::awkwardPicturesCountingSeeds(seed);
    // Large enough (over 256 KB) for the rows to be split into bands, each with its own edge rows.
    pictures.push_back(test::namedPicture(test::randomPicture(420, 400, seed++), "random"));
    // Chained twice, as the styles do: the second pass reads the first one's output.
    const auto onceAndTwice = [](Filter filter, const Bitmap& original) {
        std::pair<Bitmap, Bitmap> result{original, Bitmap()};
        filter(result.first);
        result.second = result.first;
        filter(result.second);
        return result;
    };
    test::compareWithReference(
        pictures, kFilters,
        [&](const Bitmap& original, const NamedFilter& f) { return onceAndTwice(f.reference, original); },
        [&](const Bitmap& original, const NamedFilter& f) { return onceAndTwice(f.engine, original); },
        [](const std::pair<Bitmap, Bitmap>& expected, const std::pair<Bitmap, Bitmap>& actual,
           const std::string& what) {
            ASSERT_EQ(test::firstDifference(expected.first, actual.first), "") << what;
            ASSERT_EQ(test::firstDifference(expected.second, actual.second), "") << "twice, " << what;
        });
}

// Filtered from the top a band at a time, as a photo's rows arrive: the same bytes as the whole pass,
// whatever the bands (single rows, uneven ones, the whole picture at once) and the threads.
TEST(Filter3x3FromTheTop, GivesTheWholePassWhateverTheBands) {
    const std::pair<Filter3x3FromTheTop::Kind, Filter> kinds[] = {
        {Filter3x3FromTheTop::Kind::BoxBlur, reference::BoxBlur3x3},
        {Filter3x3FromTheTop::Kind::Soften, reference::Soften3x3},
        {Filter3x3FromTheTop::Kind::Sharpen, reference::Sharpen3x3},
    };
    for (const test::Size size : test::awkwardSizes()) {
        const Bitmap photo = test::randomPicture(size.width, size.height, 21);
        for (const auto& [kind, transcription] : kinds) {
            Bitmap expected = photo;
            transcription(expected);
            for (const int threads : test::kThreadCounts) {
                test::EngineThreads scoped(threads);
                for (const int step : {1, 2, 7, 100000}) {
                    Bitmap picture = photo;
                    Filter3x3FromTheTop filter(picture, kind);
                    for (int end = step; end < picture.height() + step; end += step)
                        filter.advance(end);
                    ASSERT_EQ(test::firstDifference(expected, picture), "")
                        << size.width << "x" << size.height << ", filter " << static_cast<int>(kind)
                        << ", bands of " << step << ", " << threads << " threads";
                }
            }
        }
    }
}

}  // namespace
}  // namespace gr
