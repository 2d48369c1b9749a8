#pragma once
// Shared pieces of the painting filters' tests: a small grey paper texture, and one run of a filter
// that keeps all it leaves (both pictures and the progress calls) for comparison.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"
#include "engine/styles/style_environment.h"
#include "support/recording_job.h"
#include "support/style_settings.h"
#include "support/test_pictures.h"

namespace gr::test {

// A grey texture of odd size, so the wrap-around shows.
inline Bitmap greyTexture() {
    Bitmap texture = randomPicture(11, 7, 4242);
    for (int y = 0; y < texture.height(); ++y) {
        std::uint8_t* p = texture.row(y);
        for (int x = 0; x < texture.width(); ++x)
            p[3 * x] = p[3 * x + 1] = p[3 * x + 2] = static_cast<std::uint8_t>(64 + p[3 * x] / 2);
    }
    return texture;
}

// What a filter run leaves: both pictures (the painting filters change their source) and the progress
// calls, so the engine and its transcription can be compared on all three.
struct Outcome {
    Bitmap source;
    Bitmap destination;
    ProgressCalls calls;
};

// Runs filter(source copy, destination, env, job) with a recording job that cancels at progress call
// cancelAtCall, when given; the destination starts as a small random picture, so a filter that
// forgets to size or fill it shows.
template <typename Filter>
Outcome runFilter(Filter filter, const Bitmap& picture, const StyleEnvironment& env, int cancelAtCall = -1,
                  bool previewMode = false) {
    RecordingJob recorded({.previewMode = previewMode, .cancelAtProgress = cancelAtCall});
    Outcome outcome{picture, randomPicture(4, 3, 9), {}};
    filter(outcome.source, outcome.destination, env, recorded.job);
    outcome.calls = recorded.progress;
    return outcome;
}

// A run of filter on each picture, in the environment of each setting with texture as its paper: the
// form the reference comparison calls.
template <typename Filter>
auto paintingRun(Filter filter, const Bitmap& texture) {
    return [&texture, filter](const Bitmap& picture, const StyleSetting& setting) {
        return runFilter(filter, picture, styleEnvironment(setting, {.paperTexture = &texture}, picture));
    };
}

inline void expectSameOutcome(const Outcome& expected, const Outcome& actual, const std::string& what) {
    EXPECT_EQ(firstDifference(expected.destination, actual.destination), "") << what;
    EXPECT_EQ(firstDifference(expected.source, actual.source), "") << "source, " << what;
    EXPECT_EQ(expected.calls, actual.calls) << what;
}

}  // namespace gr::test
