// Area averaging against its plain transcription at awkward sizes, 1 and N threads, and worked cases.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "engine/geometry/area_average.h"
#include "engine/geometry/area_average_detail.h"
#include "reference/area_average_reference.h"
#include "support/comparison.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

// The new size as a fraction of the old one, each side at least 1, and the width of the sums.
struct Ratio {
    int numerator;
    int denominator;
    int heightNumerator;
    int heightDenominator;
    detail::Sums sums;
    detail::Route route;
};

std::ostream& operator<<(std::ostream& out, const Ratio& r) {
    constexpr const char* kSums[] = {"narrow", "wide", "widest"};
    constexpr const char* kRoutes[] = {"any route", "bands"};
    return out << "to " << r.numerator << "/" << r.denominator << " x " << r.heightNumerator << "/"
               << r.heightDenominator << ", " << kSums[static_cast<int>(r.sums)] << " sums, "
               << kRoutes[static_cast<int>(r.route)];
}

int scaled(int side, int numerator, int denominator) {
    return std::max(1, side * numerator / denominator);
}

TEST(AreaAverage, MatchesTheTranscriptionAtEveryRatioSumWidthRouteAndThreadCount) {
    std::vector<Ratio> ratios;
    for (const auto& [sums, route] : {std::pair{detail::Sums::Narrow, detail::Route::Any},
                                      std::pair{detail::Sums::Narrow, detail::Route::Bands},
                                      std::pair{detail::Sums::Wide, detail::Route::Any},
                                      std::pair{detail::Sums::Widest, detail::Route::Any}}) {
        for (const auto& [n, d, hn, hd] :
             {std::array{1, 1, 1, 1}, std::array{1, 2, 1, 2}, std::array{2, 3, 5, 7},
              std::array{1, 1000, 1, 1000}, std::array{7, 8, 1, 3}, std::array{99, 100, 1, 1},
              std::array{1, 4, 2, 9},
              // New rows at most two old ones tall take a pass of their own (a new row spans two or
              // three old rows); just past two, bands of either kind alternate.
              std::array{3, 4, 3, 4}, std::array{51, 100, 51, 100}, std::array{49, 100, 49, 100},
              std::array{49, 100, 51, 100},
              // Sixteen new values drawing on old bytes from one window of 64 take a route of their own
              // where the processor allows: 2/7, 3/10 and a third of the width lie about its limit,
              // and near-whole sizes keep most old rows under two new ones.
              std::array{1, 3, 1, 3}, std::array{3, 10, 2, 7}, std::array{2, 7, 3, 10},
              std::array{2, 5, 3, 5}, std::array{5, 6, 99, 100}, std::array{999, 1000, 7, 10}})
            ratios.push_back({n, d, hn, hd, sums, route});
    }
    std::vector<test::TestPicture> pictures = test::awkwardPictures({.random = 11, .photoLike = 12});
    // Tall enough that a new row spans more old rows than are added in 16 bits at once.
    pictures.push_back(test::namedPicture(test::randomPicture(5, 700, 13), "random"));
    // Wide enough for hundreds of chunks of new values, the last of a row cut short.
    pictures.push_back(test::namedPicture(test::randomPicture(1001, 9, 14), "random"));
    test::compareWithReference(
        pictures, ratios,
        [](const Bitmap& p, const Ratio& r) {
            return reference::downscaleAreaAverage(
                p, scaled(p.width(), r.numerator, r.denominator),
                scaled(p.height(), r.heightNumerator, r.heightDenominator));
        },
        [](const Bitmap& p, const Ratio& r) {
            return detail::downscaleAreaAverage(p, scaled(p.width(), r.numerator, r.denominator),
                                                scaled(p.height(), r.heightNumerator, r.heightDenominator),
                                                r.sums, r.route);
        });
}

// Rows too wide for the transcription to run in a test: each route against the bands, about the widths
// where the close-size route's column weights stop fitting in its narrowest layout (2^14) and in its
// 16-bit weights (2^15).
TEST(AreaAverage, TheRoutesAgreeOnRowsTooWideForTheTranscription) {
    const Bitmap wide = test::randomPicture(40000, 3, 15);
    for (const int width : {16383, 16384, 25000, 32767, 32768, 39999}) {
        const Bitmap any =
            detail::downscaleAreaAverage(wide, width, 2, detail::Sums::Narrow, detail::Route::Any);
        const Bitmap bands =
            detail::downscaleAreaAverage(wide, width, 2, detail::Sums::Narrow, detail::Route::Bands);
        EXPECT_EQ(test::firstDifference(bands, any), "") << width;
    }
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

// The narrow sums are divided in floating point; the quotient must still be exact where it is most
// fragile: at every rounding boundary (a sum just below and at q total - total / 2) for every q, with
// totals up to the largest the narrow sums allow, odd and even.
TEST(AreaAverage, TheNarrowDivisionIsExactAtEveryRoundingBoundary) {
    std::uint32_t largest = 1, tooLarge = 1u << 30;  // the largest total narrow sums are used for
    while (tooLarge - largest > 1) {
        const std::uint32_t middle = largest + (tooLarge - largest) / 2;
        (detail::narrowestSums(1, static_cast<int>(middle)) == detail::Sums::Narrow ? largest : tooLarge) =
            middle;
    }
    EXPECT_GT(largest, 16'000'000u);  // 16-megapixel photos take the narrow sums
    for (const std::uint32_t total :
         {1u, 2u, 3u, 255u, 4000u * 3000u, 4000u * 3000u + 1u, largest - 1, largest,
          // A total with no exact multiply and shift in 32 bits, divided in doubles everywhere.
          12'000'033u}) {
        std::vector<std::uint32_t> sums;
        std::vector<std::uint8_t> expected;
        for (std::uint64_t q = 0; q <= 255; ++q) {
            // Sums giving q lie in [q total - total / 2, (q + 1) total - total / 2).
            const std::uint64_t low = q * total - std::min<std::uint64_t>(q * total, total / 2);
            // (No sum exceeds 255 total: the last quotient's sums end there.)
            const std::uint64_t high =
                std::min<std::uint64_t>((q + 1) * total - total / 2 - 1, 255ull * total);
            for (const std::uint64_t sum : {low, low + 1, high - 1, high}) {
                if (sum < low || sum > high) continue;
                sums.push_back(static_cast<std::uint32_t>(sum));
                expected.push_back(static_cast<std::uint8_t>(q));
            }
        }
        std::vector<std::uint8_t> quotients(sums.size());
        detail::divideSums(sums.data(), sums.size(), total, quotients.data());
        for (std::size_t i = 0; i < sums.size(); ++i)
            ASSERT_EQ(quotients[i], expected[i]) << sums[i] << " / " << total;
    }
}

}  // namespace
}  // namespace gr
