#pragma once
// The one loop behind every "optimized engine against its plain transcription" test: each picture,
// each case, the transcription run once, the engine at every thread count, and a failure message that
// names the picture, the case and the thread count. The first failing comparison ends the loop.

#include <gtest/gtest.h>

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/bitmap.h"
#include "support/test_pictures.h"

namespace gr::test {

// A picture a comparison runs on, and how a failure names it.
struct TestPicture {
    std::string name;
    Bitmap picture;
};

TestPicture namedPicture(Bitmap picture, const std::string& kind);

// Every awkward size, the random picture (when a seed is given) before the photo-like one (likewise),
// each kind made from its one seed.
struct PictureSeeds {
    std::optional<std::uint32_t> random{};
    std::optional<std::uint32_t> photoLike{};
};
std::vector<TestPicture> awkwardPictures(PictureSeeds seeds);

// Every awkward size, random then photo-like, the seed counting up from `seed`; `seed` is left at the
// next unused one, for pictures added after these.
std::vector<TestPicture> awkwardPicturesCountingSeeds(std::uint32_t& seed);

// The default comparison of two pictures, bit for bit.
inline void expectSamePicture(const Bitmap& expected, const Bitmap& actual, const std::string& what) {
    ASSERT_EQ(firstDifference(expected, actual), "") << what;
}

namespace detail {
template <typename Case>
std::string describeCase(const Case& c, std::size_t index) {
    std::ostringstream out;
    if constexpr (requires(std::ostream & o, const Case& k) { o << k; }) {
        out << c;
    } else {
        out << "case " << index;
    }
    return out.str();
}
}  // namespace detail

// For each picture and case: expected = reference(picture, case) once, then at every thread count
// actual = engine(picture, case) and check(expected, actual, what). Both runs return the same type;
// check defaults to comparing pictures bit for bit.
template <typename Case, typename Reference, typename Engine, typename Check>
void compareWithReference(const std::vector<TestPicture>& pictures, const std::vector<Case>& cases,
                          Reference reference, Engine engine, Check check) {
    for (const TestPicture& picture : pictures) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const auto expected = reference(picture.picture, cases[i]);
            for (int threads : kThreadCounts) {
                EngineThreads scoped(threads);
                const auto actual = engine(picture.picture, cases[i]);
                std::ostringstream what;
                what << picture.name << ", " << detail::describeCase(cases[i], i) << ", " << threads
                     << (threads == 1 ? " thread" : " threads");
                check(expected, actual, what.str());
                if (::testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

template <typename Case, typename Reference, typename Engine>
void compareWithReference(const std::vector<TestPicture>& pictures, const std::vector<Case>& cases,
                          Reference reference, Engine engine) {
    compareWithReference(pictures, cases, reference, engine, expectSamePicture);
}

}  // namespace gr::test
