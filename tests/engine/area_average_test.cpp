// Area averaging against its plain transcription at awkward sizes, 1 and N threads, and worked cases.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "engine/geometry/area_average.h"
#include "reference/area_average_reference.h"
#include "support/comparison.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

// The new size as a fraction of the old one, each side at least 1.
struct Ratio {
    int numerator;
    int denominator;
    int heightNumerator;
    int heightDenominator;
};

std::ostream& operator<<(std::ostream& out, const Ratio& r) {
    return out << "to " << r.numerator << "/" << r.denominator << " x " << r.heightNumerator << "/"
               << r.heightDenominator;
}

int scaled(int side, int numerator, int denominator) {
    return std::max(1, side * numerator / denominator);
}

TEST(AreaAverage, MatchesTheTranscriptionAtEveryRatioAndThreadCount) {
    const std::vector<Ratio> ratios = {{1, 1, 1, 1},       {1, 2, 1, 2}, {2, 3, 5, 7},
                                       {1, 1000, 1, 1000}, {7, 8, 1, 3}, {99, 100, 1, 1}};
    test::compareWithReference(
        test::awkwardPictures({.random = 11, .photoLike = 12}), ratios,
        [](const Bitmap& p, const Ratio& r) {
            return reference::downscaleAreaAverage(
                p, scaled(p.width(), r.numerator, r.denominator),
                scaled(p.height(), r.heightNumerator, r.heightDenominator));
        },
        [](const Bitmap& p, const Ratio& r) {
            return downscaleAreaAverage(p, scaled(p.width(), r.numerator, r.denominator),
                                        scaled(p.height(), r.heightNumerator, r.heightDenominator));
        });
}

TEST(AreaAverage, WorkedCasesAndRefusedSizes) {
    // Three columns into two: each new one is two thirds of its near old column and one third of the
    // middle one, rounded half up.
    Bitmap row(3, 1);
    const std::uint8_t values[3] = {0, 255, 90};
    for (int x = 0; x < 3; ++x)
        std::fill(row.row(0) + 3 * x, row.row(0) + 3 * x + 3, values[x]);
    const Bitmap two = downscaleAreaAverage(row, 2, 1);
    EXPECT_EQ(two.row(0)[0], 85);   // (2 x 0 + 255) / 3 = 85.0
    EXPECT_EQ(two.row(0)[3], 145);  // (255 + 2 x 90) / 3 = 145.0
    Bitmap pair(2, 1);
    pair.row(0)[0] = 0;
    pair.row(0)[3] = 1;
    EXPECT_EQ(downscaleAreaAverage(pair, 1, 1).row(0)[0], 1);  // a half rounds up
    const Bitmap photo = test::photoLikePicture(9, 5, 3);
    EXPECT_EQ(downscaleAreaAverage(photo, 9, 5), photo);
    for (const auto& [w, h] : {std::pair{10, 5}, std::pair{9, 6}, std::pair{0, 3}, std::pair{4, 0}})
        EXPECT_THROW(downscaleAreaAverage(photo, w, h), std::invalid_argument) << w << " x " << h;
}

}  // namespace
}  // namespace gr
