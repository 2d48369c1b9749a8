#pragma once
// Shared pieces of the painting filters' tests: slider settings, a job that records its progress
// calls and can cancel at one of them, and a small grey paper texture.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/bitmap.h"
#include "engine/core/job_context.h"
#include "engine/styles/style_environment.h"
#include "support/test_pictures.h"

namespace gr::test {

struct PaintingSetting {
    int style;
    int trackBar1, trackBar2, trackBar5, trackBar3;
    bool softenEdges;
    bool addTexture;
    int textureStrength;
    int resultWidth = 0;  // 0: the picture's own size
    int resultHeight = 0;
};

inline std::ostream& operator<<(std::ostream& out, const PaintingSetting& s) {
    return out << "style " << s.style << " sliders " << s.trackBar1 << "/" << s.trackBar2 << "/"
               << s.trackBar5 << "/" << s.trackBar3 << " soften " << s.softenEdges << " texture "
               << s.addTexture << "/" << s.textureStrength << " result " << s.resultWidth << "x"
               << s.resultHeight;
}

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

inline StyleEnvironment environmentFor(const PaintingSetting& s, const Bitmap& picture,
                                       const Bitmap* texture) {
    StyleEnvironment env;
    env.parameters.Style = s.style;
    env.parameters.TrackBar1 = s.trackBar1;
    env.parameters.TrackBar2 = s.trackBar2;
    env.parameters.TrackBar5 = s.trackBar5;
    env.parameters.TrackBar3 = s.trackBar3;
    env.parameters.SoftenEdges = s.softenEdges;
    env.parameters.AddTexture = s.addTexture;
    env.parameters.TextureStrength = s.textureStrength;
    env.paperTexture = texture;
    env.resultWidth = s.resultWidth > 0 ? s.resultWidth : picture.width();
    env.resultHeight = s.resultHeight > 0 ? s.resultHeight : picture.height();
    return env;
}

// Records every progress call and keep-alive of a busy job; requests a cancel at progress call number
// cancelAtCall (counting from 0), when given.
class RecordedJob {
  public:
    explicit RecordedJob(int cancelAtCall = -1, bool previewMode = false) {
        job.setBusy(true);
        job.setPreviewMode(previewMode);
        job.setProgressSink([this, cancelAtCall](int step, int steps, int stage, int stages) {
            if (static_cast<int>(calls.size()) == cancelAtCall) job.requestCancel();
            calls.push_back({step, steps, stage, stages});
        });
        job.setKeepAliveHook([this] { ++keepAlives; });
    }

    JobContext job;
    std::vector<std::array<int, 4>> calls;
    int keepAlives = 0;
};

// What a filter run leaves: both pictures (the painting filters change their source) and the progress
// calls, so the engine and its transcription can be compared on all three.
struct Outcome {
    Bitmap source;
    Bitmap destination;
    std::vector<std::array<int, 4>> calls;
};

// Runs filter(source copy, destination, env, job) with a recording job; the destination starts as a
// small random picture, so a filter that forgets to size or fill it shows.
template <typename Filter>
Outcome runFilter(Filter filter, const Bitmap& picture, const StyleEnvironment& env, int cancelAtCall = -1,
                  bool previewMode = false) {
    RecordedJob recorded(cancelAtCall, previewMode);
    Outcome outcome{picture, randomPicture(4, 3, 9), {}};
    filter(outcome.source, outcome.destination, env, recorded.job);
    outcome.calls = recorded.calls;
    return outcome;
}

inline void expectSameOutcome(const Outcome& expected, const Outcome& actual, const std::string& what) {
    EXPECT_EQ(firstDifference(expected.destination, actual.destination), "") << what;
    EXPECT_EQ(firstDifference(expected.source, actual.source), "") << "source, " << what;
    EXPECT_EQ(expected.calls, actual.calls) << what;
}

}  // namespace gr::test
