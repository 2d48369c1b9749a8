#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "engine/codecs/picture_file.h"
#include "engine/frames/frame_step.h"
#include "engine/pipelines/drawing.h"
#include "engine/pipelines/pipelines.h"
#include "engine/styles/drawing_resources.h"
#include "reference/frames_reference.h"
#include "reference/pipelines_reference.h"
#include "reference/text_reference.h"
#include "support/block_font.h"
#include "support/comparison.h"
#include "support/recording_job.h"
#include "support/style_settings.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

// Pictures of the sizes and tones the styles expect, made here so that the comparisons do not hang on
// the built-in files.
struct SyntheticResources {
    Bitmap strip;
    std::array<Bitmap, 9> tiles;
    Bitmap texture;

    SyntheticResources() {
        strip = test::randomPicture(512, 166, 21);
        for (int y = 0; y < strip.height(); ++y)
            for (int x = 0; x < strip.width(); ++x) {
                // Grey, dark at the left and light at the right, with stroke-like noise.
                const int tone = std::min(251, 20 + x * 231 / 511 + (strip.row(y)[3 * x] % 40) - 20);
                const auto v = static_cast<std::uint8_t>(std::max(1, tone));
                std::fill_n(strip.row(y) + 3 * x, 3, v);
            }
        for (int k = 0; k < 9; ++k) {
            tiles[k] = test::randomPicture(100, 200, 40 + k);
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 100; ++x) {
                    const auto v = static_cast<std::uint8_t>(tiles[k].row(y)[3 * x] < 28 * k + 20 ? 20 : 255);
                    std::fill_n(tiles[k].row(y) + 3 * x, 3, v);
                }
        }
        texture = test::randomPicture(256, 256, 77);
        for (int y = 0; y < 256; ++y)
            for (int i = 0; i < 256 * 3; ++i)
                texture.row(y)[i] = static_cast<std::uint8_t>(86 + texture.row(y)[i] % 91);
    }

    StyleEnvironment environment(int style, int width, int height) const {
        return test::styleEnvironment({.style = style},
                                      {.paperTexture = &texture, .hatchingStrip = &strip, .inkTiles = &tiles},
                                      width, height);
    }
};

const SyntheticResources& resources() {
    static const SyntheticResources r;
    return r;
}

std::string styleName(int style) {
    return "style " + std::to_string(style);
}

// Parameters a pipeline runs with, named by their style in a failure message.
struct PipelineCase {
    TDrawingParameters parameters;
};

std::ostream& operator<<(std::ostream& out, const PipelineCase& c) {
    return out << styleName(c.parameters.Style);
}

// Each style at its start-up preset, plus the settings that take other branches of a pipeline.
std::vector<PipelineCase> parameterCases() {
    std::vector<PipelineCase> cases;
    for (int style = dsNone; style < kStyleCount; ++style)
        cases.push_back({defaultParameters(style)});
    TDrawingParameters dabs = defaultParameters(dsPainting2);
    dabs.TrackBar2 = 200;  // dabs are drawn below 255
    dabs.TextureStrength = tsStrong;
    cases.push_back({dabs});
    TDrawingParameters bigBrush = defaultParameters(dsPainting3);
    bigBrush.TrackBar2 = 10;
    bigBrush.SoftenEdges = false;
    cases.push_back({bigBrush});
    TDrawingParameters bare = defaultParameters(dsPencilSketch);
    bare.SoftenEdges = false;
    bare.AddTexture = false;
    bare.TrackBar5 = 0;
    cases.push_back({bare});
    TDrawingParameters inkLight = defaultParameters(dsPenAndInk);
    inkLight.TextureStrength = tsLight;
    inkLight.TrackBar1 = 0;
    cases.push_back({inkLight});
    return cases;
}

StyleEnvironment environmentFor(const PipelineCase& c, int width, int height) {
    StyleEnvironment env = resources().environment(c.parameters.Style, width, height);
    env.parameters = c.parameters;
    return env;
}

std::vector<test::TestPicture> photosOfSizes(const std::vector<test::Size>& sizes, std::uint32_t seed) {
    std::vector<test::TestPicture> photos;
    for (const test::Size& size : sizes)
        photos.push_back(
            test::namedPicture(test::photoLikePicture(size.width, size.height, seed), "photo-like"));
    return photos;
}

// Run 0 lends the photo to the pipeline and run 1 gives it a copy to keep: both draw the same bytes.
TEST(DrawingPipelines, MatchTheComposedTranscriptionsWhetherThePhotoIsLentOrGiven) {
    using Runs = std::array<Bitmap, 2>;
    test::compareWithReference(
        photosOfSizes({{37, 29}, {24, 41}, {7, 3}, {2, 2}, {1, 1}}, 6), parameterCases(),
        [](const Bitmap& photo, const PipelineCase& c) {
            JobContext plainJob;
            const Bitmap expected = reference::runDrawingPipeline(
                photo, environmentFor(c, photo.width(), photo.height()), plainJob);
            return Runs{expected, expected};
        },
        [](const Bitmap& photo, const PipelineCase& c) {
            const StyleEnvironment env = environmentFor(c, photo.width(), photo.height());
            Runs runs;
            for (std::size_t run = 0; run < runs.size(); ++run) {
                JobContext job;
                job.setBusy(true);
                bool drawn = false;
                Bitmap given = photo;
                runs[run] = run == 0 ? runDrawingPipeline(photo, env, job, &drawn)
                                     : runDrawingPipeline(std::move(given), env, job, &drawn);
                EXPECT_EQ(drawn, c.parameters.Style != dsNone);
            }
            return runs;
        },
        [](const Runs& expected, const Runs& actual, const std::string& what) {
            for (std::size_t run = 0; run < actual.size(); ++run)
                ASSERT_EQ(test::firstDifference(expected[run], actual[run]), "") << what << ", run " << run;
        });
}

TEST(PreviewPipelines, MatchTheComposedTranscriptions) {
    test::compareWithReference(
        photosOfSizes({{200, 200}, {45, 31}}, 12), parameterCases(),
        [](Bitmap plainPreview, const PipelineCase& c) {
            JobContext plainJob;
            plainJob.setPreviewMode(true);
            return reference::runPreviewPipeline(plainPreview, environmentFor(c, 640, 480), plainJob);
        },
        [](Bitmap preview, const PipelineCase& c) {
            JobContext job;
            job.setPreviewMode(true);
            const Bitmap actual = runPreviewPipeline(preview, environmentFor(c, 640, 480), job);
            // The preview image itself shows the result, as the window's does.
            EXPECT_EQ(test::firstDifference(actual, preview), "");
            return actual;
        });
}

TEST(PencilPipeline, KeepsTheSourceSizeWithNoWhiteWedgeFromTheTurns) {
    // A strip whose column 2g has tone g and a photo with no channel above 200: the filter then writes
    // no pure white, so every white pixel of the result would come from the turns' background or the
    // filter's unwritten border.
    Bitmap strip(512, 166);
    for (int y = 0; y < 166; ++y)
        for (int x = 0; x < 512; ++x)
            std::fill_n(strip.row(y) + 3 * x, 3, static_cast<std::uint8_t>(std::max(1, x / 2)));
    for (const test::Size size : {test::Size{64, 48}, test::Size{48, 64}, test::Size{101, 77},
                                  test::Size{30, 30}, test::Size{9, 9}}) {
        Bitmap photo = test::photoLikePicture(size.width, size.height, 2);
        for (int y = 0; y < photo.height(); ++y)
            for (std::size_t i = 0; i < photo.stride(); ++i)
                photo.row(y)[i] = static_cast<std::uint8_t>(20 + photo.row(y)[i] * 180 / 255);
        StyleEnvironment env = resources().environment(dsPencilSketch, size.width, size.height);
        env.hatchingStrip = &strip;
        env.parameters.AddTexture = false;
        env.parameters.TrackBar3 = 127;
        JobContext job;
        const Bitmap drawing = ProcessPencilSketch(photo, env, job);
        ASSERT_EQ(drawing.width(), size.width);
        ASSERT_EQ(drawing.height(), size.height);
        int white = 0;
        for (int y = 0; y < drawing.height(); ++y)
            for (int x = 0; x < drawing.width(); ++x) {
                const std::uint8_t* p = drawing.row(y) + 3 * x;
                if (p[0] != 255 || p[1] != 255 || p[2] != 255) continue;
                // The turns clip the corners by a pixel or two; the final blur leaves the outermost
                // rows and columns as they are, so those corner pixels stay white. Nothing else may.
                const int fromCornerX = std::min(x, size.width - 1 - x);
                const int fromCornerY = std::min(y, size.height - 1 - y);
                const bool border = fromCornerX == 0 || fromCornerY == 0;
                white += !(border && fromCornerX <= 3 && fromCornerY <= 3);
            }
        EXPECT_EQ(white, 0) << size.width << "x" << size.height;
    }
}

TEST(DrawingPipelines, ReportTheirProgressStages) {
    const Bitmap photo = test::photoLikePicture(40, 30, 1);
    struct Case {
        int style;
        int stages;  // 0: no progress at all
    };
    for (Case c : {Case{dsPencilSketch, 3}, Case{dsPenAndInk, 1}, Case{dsPainting1, 1}, Case{dsPainting2, 1},
                   Case{dsPainting3, 2}, Case{dsFrameAndTextureOnly, 0}}) {
        const StyleEnvironment env = resources().environment(c.style, 40, 30);
        test::RecordingJob recorded;
        runDrawingPipeline(photo, env, recorded.job);
        std::vector<int> stages;
        for (const auto& [step, steps, stage, count] : recorded.progress) {
            EXPECT_EQ(count, c.stages) << styleName(c.style);
            if (stages.empty() || stages.back() != stage) stages.push_back(stage);
        }
        std::vector<int> expected;
        for (int s = 1; s <= c.stages; ++s)
            expected.push_back(s);
        EXPECT_EQ(stages, expected) << styleName(c.style);
    }
}

TEST(DrawingPipelines, StopSoonAfterACancelAndLeaveTheFlagForTheCaller) {
    const Bitmap photo = test::photoLikePicture(60, 50, 3);
    for (int style :
         {int{dsPencilSketch}, int{dsPenAndInk}, int{dsPainting1}, int{dsPainting2}, int{dsPainting3}}) {
        const StyleEnvironment env = resources().environment(style, 60, 50);
        // The user presses Escape as soon as the bar appears.
        test::RecordingJob recorded({.cancelAtProgress = 0});
        runDrawingPipeline(photo, env, recorded.job);
        EXPECT_TRUE(recorded.job.cancelRequested()) << styleName(style);
        const std::size_t reportsAfterCancel = recorded.progress.empty() ? 0 : recorded.progress.size() - 1;
        EXPECT_LE(reportsAfterCancel, 1u) << styleName(style);  // a filter stops at its next poll

        // The finished drawing route hands the photo back, unframed.
        JobContext again;
        again.requestCancel();
        DrawingSettings settings;
        settings.parameters = defaultParameters(style);
        DrawingResources synthetic;
        synthetic.hatchingStrip = resources().strip;
        synthetic.inkTiles = resources().tiles;
        synthetic.paperTextures.fill(resources().texture);
        const Drawing drawing = drawPhoto(photo, settings, synthetic, again);
        EXPECT_TRUE(drawing.cancelled);
        EXPECT_FALSE(drawing.drawn);
        EXPECT_EQ(test::firstDifference(photo, drawing.picture), "") << styleName(style);
        // A photo given to the route is gone: a cancel leaves nothing to hand back.
        JobContext givenAgain;
        givenAgain.requestCancel();
        const Drawing fromGiven = drawPhoto(Bitmap(photo), settings, synthetic, givenAgain);
        EXPECT_TRUE(fromGiven.cancelled);
        EXPECT_TRUE(fromGiven.picture.empty()) << styleName(style);
    }
}

// A user's Escape may land at any poll of a drawing: in a filter's rows or in one of the steps through
// the whole picture around them (blurs, softening, sharpening, dabs, texture). Wherever it lands the
// run stops there and the drawing route hands the photo back. A few more polls at most follow the
// cancel: the checks on the way out, and one for each other thread already at work on a row of the
// band, which looks and skips it. Polls that other threads began beside the cancelling one, before the
// flag was set, are not among them: on a slow machine such a thread may get through a whole row first.
TEST(DrawingPipelines, StopWhereverACancelLands) {
    const Bitmap photo = test::photoLikePicture(67, 45, 9);
    DrawingResources synthetic;
    synthetic.hatchingStrip = resources().strip;
    synthetic.inkTiles = resources().tiles;
    synthetic.paperTextures.fill(resources().texture);
    std::vector<TDrawingParameters> cases;
    for (int style = 0; style < kStyleCount; ++style) {
        TDrawingParameters p = defaultParameters(style);
        p.SoftenEdges = true;  // every finishing step of the styles runs
        p.AddTexture = true;
        cases.push_back(p);
    }
    TDrawingParameters dabs = defaultParameters(dsPainting2);
    dabs.TrackBar2 = 100;  // dabs are drawn below 255
    cases.push_back(dabs);
    constexpr long long kPollsOnTheWayOut = 3;

    for (const TDrawingParameters& parameters : cases) {
        DrawingSettings settings;
        settings.parameters = parameters;
        settings.parameters.FrameOn = true;
        settings.frameStyle = fsSolid;
        for (int threads : test::kThreadCounts) {
            test::EngineThreads scoped(threads);
            const std::string what =
                styleName(parameters.Style) + ", " + std::to_string(threads) + " threads";
            JobContext whole;
            whole.setBusy(true);
            ASSERT_TRUE(drawPhoto(photo, settings, synthetic, whole).drawn) << what;
            ASSERT_GT(whole.polls(), photo.height()) << what;  // the filters poll every row at least
            for (long long poll = 0; poll < whole.polls(); ++poll) {
                test::RecordingJob recorded({.cancelAtPoll = poll});
                const Drawing drawing = drawPhoto(photo, settings, synthetic, recorded.job);
                ASSERT_TRUE(drawing.cancelled) << what << ", cancel at poll " << poll;
                EXPECT_FALSE(drawing.drawn) << what;
                EXPECT_LE(recorded.job.polls() - recorded.pollsBeforeCancel.load(),
                          kPollsOnTheWayOut + threads - 1)
                    << what << ", cancel at poll " << poll;
                ASSERT_EQ(test::firstDifference(photo, drawing.picture), "")
                    << what << ", cancel at poll " << poll;
            }
        }
    }
}

TEST(DrawPhoto, IsThePipelineThenTheFrameStepWithTheUsersPictures) {
    const Bitmap photo = test::photoLikePicture(48, 36, 4);
    DrawingResources synthetic;
    synthetic.hatchingStrip = resources().strip;
    synthetic.inkTiles = resources().tiles;
    for (int i = 0; i < 10; ++i)
        synthetic.paperTextures[i] = test::randomPicture(256, 256, 100 + i);
    for (int i = 0; i < 5; ++i) {
        Bitmap frame(80, 60);
        frame.fill(static_cast<std::uint8_t>(20 * i), 40, 60);
        for (int y = 8; y < 52; ++y)
            std::fill_n(frame.row(y) + 3 * 9, 3 * 62, std::uint8_t{255});
        synthetic.framePictures[i] = frame;
    }
    Bitmap ownFrame(90, 70);
    ownFrame.fill(10, 90, 10);
    for (int y = 6; y < 64; ++y)
        std::fill_n(ownFrame.row(y) + 3 * 5, 3 * 80, std::uint8_t{250});
    const Bitmap ownTexture = test::uniformPicture(256, 256, 100, 140, 160);

    struct Case {
        int style, frameStyle, margin, frameNumber, texture;
        bool frameOn, useOwnFrame, useOwnTexture;
    };
    const Case cases[] = {
        {dsPencilSketch, fsRealistic, 150, 1, 0, true, false, false},
        {dsPenAndInk, fsLined, 20, 1, 9, true, false, false},
        {dsFrameAndTextureOnly, fsRealistic, 10, 4, 3, true, true, true},
        {dsPainting3, fsSolid, 0, 1, 2, false, false, true},
    };
    for (const Case& c : cases) {
        DrawingSettings settings;
        settings.parameters = defaultParameters(c.style);
        settings.parameters.TextureNumber = c.texture;
        settings.parameters.FrameOn = c.frameOn;
        settings.parameters.FrameFillColour = rgbColour(200, 10, 30);
        settings.frameStyle = c.frameStyle;
        settings.margin = c.margin;
        settings.frameNumber = c.frameNumber;
        if (c.useOwnFrame) settings.framePicture = &ownFrame;
        if (c.useOwnTexture) settings.paperTexture = &ownTexture;

        StyleEnvironment env = test::styleEnvironment(
            {.style = c.style},
            {.paperTexture = c.useOwnTexture ? &ownTexture : &synthetic.paperTextures[c.texture],
             .hatchingStrip = &synthetic.hatchingStrip,
             .inkTiles = &synthetic.inkTiles},
            photo);
        env.parameters = settings.parameters;
        JobContext plainJob;
        const Bitmap drawn = reference::runDrawingPipeline(photo, env, plainJob);
        FrameSettings frame;
        frame.on = c.frameOn;
        frame.style = c.frameStyle;
        frame.margin = c.margin;
        frame.frameNumber = c.frameNumber;
        frame.fillColour = settings.parameters.FrameFillColour;
        frame.lineColour = settings.parameters.FrameLineColour;
        FramePictures frames = synthetic.framePictures;
        if (c.useOwnFrame) frames[c.frameNumber - 1] = ownFrame;
        const Bitmap expected = reference::ApplyFrame(drawn, photo.width(), photo.height(), frame, frames);

        JobContext job, givenJob;
        const Drawing drawing = drawPhoto(photo, settings, synthetic, job);
        EXPECT_TRUE(drawing.drawn);
        EXPECT_FALSE(drawing.cancelled);
        EXPECT_EQ(test::firstDifference(expected, drawing.picture), "") << styleName(c.style);
        const Drawing fromGiven = drawPhoto(Bitmap(photo), settings, synthetic, givenJob);
        EXPECT_TRUE(fromGiven.drawn);
        EXPECT_EQ(test::firstDifference(expected, fromGiven.picture), "") << styleName(c.style) << ", given";
        // Written straight to a file, the framed drawing comes a band at a time: the same rows.
        for (int threads : test::kThreadCounts) {
            test::EngineThreads scoped(threads);
            JobContext rowsJob;
            DrawingRows rows = drawPhotoRows(Bitmap(photo), settings, synthetic, rowsJob);
            EXPECT_TRUE(rows.drawn);
            EXPECT_EQ(test::firstDifference(expected, test::gatheredRows(rows)), "")
                << styleName(c.style) << ", as rows at " << threads << " threads";
        }
    }
}

// A photo whose rows arrive as they are decoded: the frame and texture style and pen and ink follow the
// decoder from the top and the frame step follows them, the pencil's last steps come with the rows the
// writer asks for, the others wait for the whole photo; every way, the rows are those of the whole
// photo drawn. A photo whose data prove damaged half way gives blank rows and the
// decoder's message once the writer asks, and no file.
TEST(DrawPhotoRows, FromArrivingRowsDrawTheSameAsFromTheWholePhoto) {
    const DrawingResources& builtin = DrawingResources::builtin();
    // A frame picture of the user's whose opening reaches its left and right edges: the frame step then
    // frames the finished drawing whole.
    Bitmap openFrame(90, 70);
    openFrame.fill(30, 60, 90);
    for (int y = 10; y < 60; ++y)
        std::fill_n(openFrame.row(y), 3 * 90, std::uint8_t{255});
    struct Case {
        int style, frameStyle, margin;
        bool frameOn, soften, texture;
        bool ownOpenFrame = false;
    };
    const Case cases[] = {
        {dsFrameAndTextureOnly, fsRealistic, 150, true, true, true},
        {dsFrameAndTextureOnly, fsRealistic, 20, true, true, true, true},
        {dsPainting2, fsRealistic, 20, true, false, true, true},
        {dsFrameAndTextureOnly, fsSolid, 7, true, true, false},
        {dsFrameAndTextureOnly, fsLined, 20, true, false, true},
        {dsFrameAndTextureOnly, fsSolid, 0, false, true, true},
        {dsPenAndInk, fsRealistic, 30, true, true, true},
        {dsPenAndInk, fsSolid, 0, false, false, false},
        {dsPainting1, fsSolid, 5, true, true, true},
        {dsPainting1, fsRealistic, 150, true, false, false},
        {dsPencilSketch, fsRealistic, 40, true, true, true},
        {dsPencilSketch, fsSolid, 0, false, true, false},
        {dsPencilSketch, fsLined, 9, true, false, true},
        {dsPainting2, fsRealistic, 60, true, true, true},
        {dsPainting3, fsSolid, 3, true, false, false},
    };
    for (const test::Size size :
         {test::Size{3, 3}, test::Size{31, 29}, test::Size{211, 157}, test::Size{97, 333}}) {
        const std::vector<unsigned char> jpeg =
            encodeJpeg(test::photoLikePicture(size.width, size.height, 6), 92);
        const Bitmap photo = decodeJpeg(jpeg, "photo.jpg");
        for (const Case& c : cases) {
            DrawingSettings settings;
            settings.parameters = defaultParameters(c.style);
            settings.parameters.FrameOn = c.frameOn;
            settings.parameters.SoftenEdges = c.soften;
            settings.parameters.AddTexture = c.texture;
            settings.frameStyle = c.frameStyle;
            settings.margin = c.margin;
            if (c.ownOpenFrame) settings.framePicture = &openFrame;
            JobContext wholeJob;
            DrawingRows wholeRows = drawPhotoRows(Bitmap(photo), settings, builtin, wholeJob);
            const Bitmap expected = test::gatheredRows(wholeRows);
            for (const int threads : test::kThreadCounts) {
                test::EngineThreads scoped(threads);
                JobContext job;
                DrawingRows rows =
                    drawPhotoRows(decodeJpegArriving(jpeg, nullptr, "photo.jpg"), settings, builtin, job);
                EXPECT_TRUE(rows.drawn);
                EXPECT_EQ(test::firstDifference(expected, test::gatheredRows(rows)), "")
                    << styleName(c.style) << ", frame style " << c.frameStyle << ", " << size.width << "x"
                    << size.height << ", " << threads << " threads";
                EXPECT_NO_THROW(rows.rethrowFailure());
            }
        }
        // Cut off half way: the header is sound, the data end early.
        const std::vector<unsigned char> cut(jpeg.begin(),
                                             jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2));
        DrawingSettings settings;
        settings.parameters = defaultParameters(dsFrameAndTextureOnly);
        for (const int threads : test::kThreadCounts) {
            test::EngineThreads scoped(threads);
            JobContext job;
            try {
                DrawingRows rows =
                    drawPhotoRows(decodeJpegArriving(cut, nullptr, "cut.jpg"), settings, builtin, job);
                test::gatheredRows(rows);
                rows.rethrowFailure();
                ADD_FAILURE() << "a truncated photo was drawn, " << size.width << "x" << size.height;
            } catch (const PictureFileError& fault) {
                EXPECT_EQ(std::string(fault.what()), "cut.jpg: the JPEG file is truncated")
                    << size.width << "x" << size.height << ", " << threads << " threads";
            }
        }
    }
}

TEST(DrawPhoto, NoStyleDrawsNothing) {
    const Bitmap photo = test::photoLikePicture(20, 10, 4);
    DrawingSettings settings;
    settings.parameters.Style = dsNone;
    JobContext job;
    const Drawing drawing = drawPhoto(photo, settings, DrawingResources{}, job);
    EXPECT_FALSE(drawing.drawn);
    EXPECT_EQ(test::firstDifference(photo, drawing.picture), "");
    const Drawing given = drawPhoto(Bitmap(photo), settings, DrawingResources{}, job);
    EXPECT_FALSE(given.drawn);
    EXPECT_EQ(test::firstDifference(photo, given.picture), "");
    DrawingRows rows = drawPhotoRows(Bitmap(photo), settings, DrawingResources{}, job);
    EXPECT_FALSE(rows.drawn);
    EXPECT_EQ(test::firstDifference(photo, test::gatheredRows(rows)), "");
}

TEST(DrawPhoto, WritesTheTextAfterTheFrameAndNotAfterACancel) {
    const Bitmap photo = test::photoLikePicture(60, 40, 8);
    const test::BlockFont blocks;
    DrawingSettings settings;
    settings.parameters = defaultParameters(dsFrameAndTextureOnly);
    settings.parameters.FrameOn = true;
    settings.parameters.AddText = true;
    settings.frameStyle = fsSolid;
    settings.margin = 20;
    settings.text.text = "Anna";
    settings.text.font.size = 8;
    settings.text.placement = tpBottomLeft;
    settings.text.colour = rgbColour(1, 2, 3);
    settings.textRasteriser = &blocks;
    const DrawingResources& builtin = DrawingResources::builtin();

    // The text lands on the framed picture, placed inside the frame's margin.
    JobContext job;
    const Drawing drawing = drawPhoto(photo, settings, builtin, job);
    DrawingSettings withoutText = settings;
    withoutText.parameters.AddText = false;
    JobContext plainJob;
    Bitmap expected = drawPhoto(photo, withoutText, builtin, plainJob).picture;
    ASSERT_EQ(expected.width(), 80);
    TextSettings text = settings.text;
    reference::ApplyTextOverlay(expected, 60, 40, text, blocks);
    EXPECT_EQ(test::firstDifference(expected, drawing.picture), "");
    JobContext rowsJob;
    DrawingRows rows = drawPhotoRows(Bitmap(photo), settings, builtin, rowsJob);
    EXPECT_EQ(test::firstDifference(expected, test::gatheredRows(rows)), "") << "as rows";
    EXPECT_EQ(drawing.textPosition,
              (TextPosition{10 + 3, 60 - 10 + 3 - blocks.textHeight(settings.text.font, "")}));

    // After a cancel the photo comes back: no frame, no text.
    JobContext cancelled;
    cancelled.requestCancel();
    const Drawing none = drawPhoto(photo, settings, builtin, cancelled);
    EXPECT_TRUE(none.cancelled);
    EXPECT_EQ(test::firstDifference(photo, none.picture), "");

    // The text option without a rasteriser is a fault of the caller, reported before any drawing.
    settings.textRasteriser = nullptr;
    JobContext refused;
    EXPECT_THROW(drawPhoto(photo, settings, builtin, refused), std::invalid_argument);
}

TEST(DrawingResources, BuiltinPicturesHaveTheSizesTheFiltersExpect) {
    const DrawingResources& builtin = DrawingResources::builtin();
    EXPECT_EQ(builtin.hatchingStrip.width(), 512);
    EXPECT_EQ(builtin.hatchingStrip.height(), 166);
    for (const Bitmap& tile : builtin.inkTiles) {
        EXPECT_EQ(tile.width(), 100);
        EXPECT_EQ(tile.height(), 200);
    }
    for (const Bitmap& texture : builtin.paperTextures) {
        EXPECT_EQ(texture.width(), 256);
        EXPECT_EQ(texture.height(), 256);
    }
    // Every built-in frame has an opening that holds a landscape and a portrait drawing, small or large.
    for (int number = 1; number <= 5; ++number) {
        const FramePictures& frames = builtin.framePicturesWith(number);
        const Bitmap& frame = frames[static_cast<std::size_t>(number - 1)];
        EXPECT_EQ(frame.width(), 4800);
        EXPECT_EQ(frame.height(), 3600);
        for (const test::Size size : {test::Size{120, 90}, test::Size{90, 120}, test::Size{4000, 3000}}) {
            Bitmap picture = test::randomPicture(size.width, size.height, 1);
            EXPECT_NO_THROW(AddFrame(picture, number, frames)) << number;
            EXPECT_GT(picture.width(), size.width);
            EXPECT_GT(picture.height(), size.height);
        }
    }
}

// A built-in set decodes a frame picture only when a drawing first asks for it, and the frames window's
// reduced copy without keeping the whole picture.
TEST(DrawingResources, FramePicturesAreDecodedOnFirstUse) {
    const DrawingResources builtin = DrawingResources::builtin(DrawingResources::Needs{});
    for (const Bitmap& frame : builtin.framePictures)
        EXPECT_TRUE(frame.empty());

    const FramePictures& previews = builtin.framePreviewPicturesWith(2);
    EXPECT_EQ(previews[1].width(), 4800 / kFramePreviewReduction);
    EXPECT_EQ(previews[1].height(), 3600 / kFramePreviewReduction);
    EXPECT_TRUE(previews[0].empty());

    // A drawing with frame 3 decodes frame 3 and no other.
    const Bitmap photo = test::photoLikePicture(64, 48, 3);
    DrawingSettings settings;
    settings.parameters = defaultParameters(dsFrameAndTextureOnly);
    settings.frameNumber = 3;
    JobContext job;
    const Drawing drawing = drawPhoto(photo, settings, builtin, job);
    EXPECT_TRUE(drawing.drawn);
    const FramePictures& frames = builtin.framePicturesWith(3);
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i].empty(), i != 2) << "frame " << i + 1;
    EXPECT_EQ(&builtin.framePicturesWith(3)[2], &frames[2]) << "decoded once, kept";
}

// A program that makes one kind of drawing decodes only the built-in pictures it reads: the drawing
// must be the one the whole set gives, for every style, texture and frame choice.
TEST(DrawingResources, OnlyTheNeededPicturesDrawTheSame) {
    const Bitmap photo = test::photoLikePicture(48, 36, 8);
    const DrawingResources& all = DrawingResources::builtin();
    for (int style = dsPencilSketch; style <= dsFrameAndTextureOnly; ++style) {
        for (const bool texture : {true, false}) {
            for (const int frame : {-1, int{fsSolid}, int{fsRealistic}}) {
                DrawingSettings settings;
                settings.parameters = defaultParameters(style);
                settings.parameters.AddTexture = texture;
                settings.parameters.TextureNumber = 3 + style;
                settings.parameters.FrameOn = frame >= 0;
                settings.frameStyle = std::max(frame, 0);
                settings.frameNumber = style == dsPainting1 ? 9 : 2 + style % 4;  // 9 chooses frame 1
                settings.margin = 20;
                const DrawingResources needed = DrawingResources::builtin(resourceNeedsOf(settings));
                JobContext a, b;
                EXPECT_EQ(test::firstDifference(drawPhoto(photo, settings, all, a).picture,
                                                drawPhoto(photo, settings, needed, b).picture),
                          "")
                    << styleName(style) << ", texture " << texture << ", frame " << frame;
            }
        }
    }
}

}  // namespace
}  // namespace gr
