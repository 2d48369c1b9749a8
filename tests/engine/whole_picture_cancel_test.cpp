#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/gated_bands.h"
#include "engine/finishing/paper_texture.h"
#include "engine/neighbourhood/filters3x3.h"
#include "engine/pixel/pixel_ops.h"
#include "engine/styles/soften_extremes.h"
#include "support/comparison.h"
#include "support/recording_job.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

// A whole-picture step as a drawing runs it between the filters' own row loops.
struct Step {
    const char* name;
    std::function<void(Bitmap&, const JobContext*)> run;
};

// The first row at which two pictures of one size differ, or their height.
int firstDifferentRow(const Bitmap& a, const Bitmap& b) {
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), a.stride()) != 0) return y;
    return a.height();
}

// A photo with patches of near-black and white, the pixels the pencil's softening works on.
Bitmap withExtremes(Bitmap picture) {
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const int patch = (x / 5 + y / 3) % 4;
            if (patch < 2) std::memset(picture.row(y) + 3 * x, patch == 0 ? 1 : 255, 3);
        }
    return picture;
}

// Inside a job each step must stop soon after a cancel, wherever it lands: the picture is then the
// finished step above some row and untouched below it, no poll follows the one that said stop, and
// between two polls the step gets through a band of rows at most (a quarter megabyte of picture or
// 8 rows, whichever is more), so a cancel waits for a few milliseconds of work on any photo.
TEST(WholePictureSteps, StopWithinABandOfRowsWhereverACancelLands) {
    const Bitmap photo = withExtremes(test::photoLikePicture(1201, 301, 5));
    const Bitmap texture = test::randomPicture(97, 61, 6);
    const Bitmap other = test::randomPicture(photo.width(), photo.height(), 8);
    const int bandRows = std::max(8, (1 << 18) / static_cast<int>(photo.stride()));
    const std::vector<Step> steps = {
        {"box blur", [](Bitmap& p, const JobContext* job) { BoxBlur3x3(p, job); }},
        {"soften", [](Bitmap& p, const JobContext* job) { Soften3x3(p, job); }},
        {"sharpen", [](Bitmap& p, const JobContext* job) { Sharpen3x3(p, job); }},
        {"lighten", [](Bitmap& p, const JobContext* job) { Lighten(p, 10, job); }},
        {"lighten with a table", [](Bitmap& p, const JobContext* job) { Lighten(p, 300, job); }},
        {"paper texture",
         [&texture](Bitmap& p, const JobContext* job) {
             ApplyPaperTexture(p, texture, 256, TextureIndex::LessOne, job);
         }},
        {"soften extremes", [](Bitmap& p, const JobContext* job) { SoftenExtremes(p, job); }},
        {"whiten", [](Bitmap& p, const JobContext* job) { whitenUntilCancel(p, job); }},
        {"copy", [&other](Bitmap& p, const JobContext* job) { copyUntilCancel(other, p, job); }},
    };
    for (const Step& step : steps) {
        Bitmap finished = photo;
        step.run(finished, nullptr);
        ASSERT_NE(test::firstDifference(photo, finished), "") << step.name << " changes nothing here";
        for (int threads : test::kThreadCounts) {
            test::EngineThreads scoped(threads);
            const std::string what = std::string(step.name) + ", " + std::to_string(threads) + " threads";
            // The same step in a job that is never cancelled gives the same picture.
            JobContext plain;
            Bitmap whole = photo;
            step.run(whole, &plain);
            ASSERT_EQ(test::firstDifference(finished, whole), "") << what;
            ASSERT_GT(plain.polls(), 1) << what;

            int doneBefore = 0;
            for (long long poll = 0; poll < plain.polls(); ++poll) {
                test::RecordingJob recorded({.cancelAtPoll = poll});
                Bitmap picture = photo;
                step.run(picture, &recorded.job);
                EXPECT_EQ(recorded.job.polls(), poll + 1) << what << ": a poll after the cancel";
                const int done = firstDifferentRow(picture, finished);
                for (int y = done; y < photo.height(); ++y)
                    ASSERT_EQ(std::memcmp(picture.row(y), photo.row(y), photo.stride()), 0)
                        << what << ", cancel at poll " << poll << ": row " << y << " changed below row "
                        << done;
                EXPECT_LT(done, photo.height()) << what << ", cancel at poll " << poll;
                EXPECT_GE(done, doneBefore) << what << ", cancel at poll " << poll;
                EXPECT_LE(done - doneBefore, bandRows) << what << ", cancel at poll " << poll;
                doneBefore = done;
            }
            EXPECT_LE(photo.height() - doneBefore, bandRows) << what << ": after the last poll";
        }
    }
}

}  // namespace
}  // namespace gr
