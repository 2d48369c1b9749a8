// The photo commands and the resize: each equals its algorithm written out with the plain filters,
// on awkward sizes at 1 and N threads; progress and cancel of the long ones; the keep-ratio rounding
// and the sizes a resize refuses.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "engine/codecs/picture_file.h"
#include "engine/pipelines/source_commands.h"
#include "engine/pixel/pixel_ops.h"
#include "reference/source_commands_reference.h"
#include "support/comparison.h"
#include "support/recording_job.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

struct Command {
    SourceCommand command;
};

std::ostream& operator<<(std::ostream& out, const Command& c) {
    return out << sourceCommandName(c.command);
}

// What a command leaves: the picture, its progress reports, and whether the job was cancelled.
struct Outcome {
    Bitmap picture;
    test::ProgressCalls calls;
    bool cancelled = false;
};

TEST(SourceCommands, EachMatchesItsAlgorithmOnAwkwardSizesAtEveryThreadCount) {
    std::vector<Command> commands;
    for (SourceCommand command : kSourceCommands)
        commands.push_back({command});
    test::compareWithReference(
        test::awkwardPictures({.random = 71, .photoLike = 72}), commands,
        [](const Bitmap& photo, const Command& c) {
            test::RecordingJob expectedJob;
            Bitmap expected = reference::applySourceCommand(c.command, photo, expectedJob.job);
            return Outcome{std::move(expected), expectedJob.progress, expectedJob.job.cancelRequested()};
        },
        [](const Bitmap& photo, const Command& c) {
            test::RecordingJob actualJob;
            const Bitmap before = photo;
            Bitmap actual = applySourceCommand(c.command, photo, actualJob.job);
            EXPECT_EQ(photo, before) << "the photo itself changed: " << sourceCommandName(c.command);
            return Outcome{std::move(actual), actualJob.progress, actualJob.job.cancelRequested()};
        },
        [](const Outcome& expected, const Outcome& actual, const std::string& what) {
            EXPECT_EQ(test::firstDifference(expected.picture, actual.picture), "") << what;
            EXPECT_EQ(expected.calls, actual.calls) << what;
            EXPECT_FALSE(actual.cancelled) << what;
        });
}

TEST(SourceCommands, AnEmptyPhotoStaysEmpty) {
    for (SourceCommand command : kSourceCommands) {
        JobContext job;
        EXPECT_TRUE(applySourceCommand(command, Bitmap(), job).empty()) << sourceCommandName(command);
    }
}

TEST(SourceCommands, LuminosityTwiceIsTwoStepsOfFiveNotOneOfTen) {
    const Bitmap photo = test::photoLikePicture(37, 21, 5);
    JobContext job;
    const Bitmap twice = applySourceCommand(SourceCommand::Luminosity,
                                            applySourceCommand(SourceCommand::Luminosity, photo, job), job);
    Bitmap stepwise = photo;
    Lighten(stepwise, 5);
    Lighten(stepwise, 5);
    Bitmap once = photo;
    Lighten(once, 10);
    EXPECT_EQ(test::firstDifference(stepwise, twice), "");
    EXPECT_NE(once, twice);  // the truncations of two steps differ from one
}

// The long commands show their stages while busy and nothing otherwise; the quick ones never show any.
TEST(SourceCommands, ProgressStagesOfTheLongCommands) {
    const Bitmap photo = test::photoLikePicture(123, 95, 8);
    struct Case {
        SourceCommand command;
        int stages;
    };
    for (const Case& c : {Case{SourceCommand::Contrast, 2}, Case{SourceCommand::Simplify, 1},
                          Case{SourceCommand::Soften, 0}, Case{SourceCommand::Saturation, 0}}) {
        test::RecordingJob recorded;
        applySourceCommand(c.command, photo, recorded.job);
        const char* name = sourceCommandName(c.command);
        EXPECT_EQ(isLongSourceCommand(c.command), c.stages > 0) << name;
        if (c.stages == 0) {
            EXPECT_TRUE(recorded.progress.empty()) << name;
            continue;
        }
        ASSERT_FALSE(recorded.progress.empty()) << name;
        EXPECT_EQ(recorded.progress.front()[0], 0) << name;
        EXPECT_EQ(recorded.progress.front()[2], 1) << name;
        const auto& last = recorded.progress.back();
        EXPECT_EQ(last[3], c.stages) << name;
        EXPECT_EQ(last[2], c.stages) << name;
        EXPECT_GE(last[0], last[1]) << name << ": the last report ends the display";
        // Not busy: no progress at all.
        test::RecordingJob quiet({.busy = false});
        applySourceCommand(c.command, photo, quiet.job);
        EXPECT_EQ(quiet.progress.size(), 0u) << name;
    }
}

// A cancel inside a long command leaves the flag set for the caller, who keeps the photo; the
// reference stops at the same report.
TEST(SourceCommands, ACancelIsSeenWithinOneRowOrPass) {
    const Bitmap photo = test::photoLikePicture(140, 130, 12);
    for (SourceCommand command : {SourceCommand::Contrast, SourceCommand::Simplify}) {
        for (int cancelAt : {0, 3, 20}) {  // 20: the contrast's second stage
            for (int threads : test::kThreadCounts) {
                test::EngineThreads scoped(threads);
                test::RecordingJob recorded({.cancelAtProgress = cancelAt});
                applySourceCommand(command, photo, recorded.job);
                test::RecordingJob expected({.cancelAtProgress = cancelAt});
                EXPECT_EQ(reference::applySourceCommand(command, photo, expected.job), photo);
                const std::string what = std::string(sourceCommandName(command)) + " cancelled at report " +
                                         std::to_string(cancelAt) + ", threads " + std::to_string(threads);
                EXPECT_TRUE(recorded.job.cancelRequested()) << what;
                EXPECT_EQ(recorded.progress, expected.progress) << what;
                EXPECT_EQ(static_cast<int>(recorded.progress.size()), cancelAt + 1) << what;
            }
        }
    }
}

TEST(SourceCommands, NamesRoundTrip) {
    for (SourceCommand command : kSourceCommands) {
        SourceCommand parsed{};
        ASSERT_TRUE(sourceCommandFromName(sourceCommandName(command), parsed));
        EXPECT_EQ(parsed, command);
    }
    SourceCommand unused{};
    for (const char* wrong : {"", "Soften", "resize", "soften ", "brightness"})
        EXPECT_FALSE(sourceCommandFromName(wrong, unused)) << wrong;
}

TEST(KeepRatioSide, TheWindowsRounding) {
    struct Case {
        int given, givenSide, otherSide, expected;
    };
    const Case cases[] = {
        {500, 768, 1024, 666},   // height 500 of 1024 x 768: 651 x 1024 div 1000
        {512, 1024, 768, 384},   // width 512 of the same
        {1024, 1024, 768, 768},  // the photo's own size
        {3072, 1024, 768, 2304},
        {0, 1024, 768, 0},
        {1, 3, 2, 0},  // 333 x 2 div 1000
        {1200, 4000, 3000, 900},
        {1200, 4001, 2999, 896},  // 299 x 2999 div 1000; the exact ratio would give
                                  // 899
        {900, 3000, 4000, 1200},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keepRatioSide(c.given, c.givenSide, c.otherSide), c.expected)
            << c.given << " of " << c.givenSide << " against " << c.otherSide;
        EXPECT_EQ(keepRatioSide(c.given, c.givenSide, c.otherSide),
                  reference::keepRatioSide(c.given, c.givenSide, c.otherSide));
    }
    // Far past what the window allows: no wrap-around, no division by zero.
    EXPECT_EQ(keepRatioSide(std::numeric_limits<int>::max(), 1, 1000), std::numeric_limits<int>::max());
    EXPECT_EQ(keepRatioSide(5000000, 1000, 1000), 5000000);
    EXPECT_EQ(keepRatioSide(500, 0, 768), 0);
}

TEST(ResizeSourceImage, ScalesAsTheResamplingDoes) {
    test::compareWithReference(
        {test::namedPicture(test::photoLikePicture(101, 67, 3), "photo-like")},
        std::vector<test::Size>{{50, 33}, {2, 2}, {203, 2}, {101, 67}, {300, 199}},
        [](const Bitmap& photo, const test::Size& to) {
            return reference::resizeSourceImage(photo, to.width, to.height);
        },
        [](const Bitmap& photo, const test::Size& to) {
            return resizeSourceImage(photo, to.width, to.height);
        },
        [](const Bitmap& expected, const Bitmap& actual, const std::string& what) {
            EXPECT_EQ(test::firstDifference(expected, actual), "") << what;
        });
}

TEST(ResizeSourceImage, RefusesSizesWithAReason) {
    const Bitmap photo = test::photoLikePicture(20, 10, 3);
    struct Case {
        int width, height;
        const char* reason;
    };
    const Case cases[] = {
        {0, 10, "at least 2 pixels"},         {10, 1, "at least 2 pixels"}, {-5, 10, "at least 2 pixels"},
        {kMaxPictureSide + 1, 10, "at most"}, {40000, 40000, "at most"},  // each side fits, the whole does
                                                                          // not
    };
    for (const Case& c : cases) {
        const std::string refusal = sourceResizeRefusal(c.width, c.height);
        EXPECT_NE(refusal.find(c.reason), std::string::npos) << refusal;
        EXPECT_NE(refusal.find(std::to_string(c.width) + " x " + std::to_string(c.height)), std::string::npos)
            << refusal;
        try {
            resizeSourceImage(photo, c.width, c.height);
            ADD_FAILURE() << c.width << "x" << c.height << " was not refused";
        } catch (const SourceResizeError& e) {
            EXPECT_EQ(std::string(e.what()), refusal);
        }
    }
    EXPECT_EQ(sourceResizeRefusal(2, 2), "");
    EXPECT_EQ(sourceResizeRefusal(kMaxPictureSide, 2), "");
}

// With the address space held to what the process has now plus a little, a picture of a gigapixel
// cannot be had: the resize says so and the photo is untouched. (Not under the address sanitizer,
// which reserves far more address space than it uses.)
TEST(ResizeSourceImage, NoMemoryIsAClearRefusal) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs an unlimited address space";
#else
    const Bitmap photo = test::photoLikePicture(40, 30, 2);
    const Bitmap before = photo;
    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &original), 0);
    std::size_t mapped = 0;  // the process's current size, from /proc
    if (FILE* status = std::fopen("/proc/self/statm", "r")) {
        unsigned long pages = 0;
        if (std::fscanf(status, "%lu", &pages) == 1)
            mapped = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        std::fclose(status);
    }
    ASSERT_GT(mapped, 0u);
    rlimit tight = original;
    tight.rlim_cur = std::min<rlim_t>(original.rlim_cur, mapped + (std::size_t{256} << 20));
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    std::string message;
    const std::int64_t previousLimit = maxPicturePixels();
    setMaxPicturePixels(kLargestMaxPicturePixels);  // the pixel limit raised as far as it goes
    try {
        resizeSourceImage(photo, 60000, 17000);  // 3 GB of pixels, within the size limits
    } catch (const SourceResizeError& e) {
        message = e.what();
    }
    setMaxPicturePixels(previousLimit);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &original), 0);
    EXPECT_EQ(message,
              "not enough memory for a picture of 60000 x 17000 pixels; the picture was left as it was");
    EXPECT_EQ(photo, before);
#endif
}

}  // namespace
}  // namespace gr
