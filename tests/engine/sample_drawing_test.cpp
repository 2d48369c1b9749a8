// The sample drawing the program shows at start is stored, not drawn at every start; it must stay
// exactly what the engine draws from the sample photo with the start-up settings and no frame.
// When an intended change of the engine's pictures fails this test, remake the file with
// tools/make_sample_drawing.
#include <gtest/gtest.h>

#include <vector>

#include "engine/codecs/picture_file.h"
#include "engine/pipelines/drawing.h"
#include "engine/resources/builtin_resources.h"

namespace gr {
namespace {

TEST(SampleDrawing, IsWhatTheEngineDrawsFromTheSamplePhoto) {
    const auto photoBytes = findBuiltinResource("sample.jpg");
    const auto stored = findBuiltinResource("sample-drawing.jpg");
    ASSERT_FALSE(photoBytes.empty());
    ASSERT_FALSE(stored.empty());
    const Bitmap photo = decodeJpeg(photoBytes, "sample.jpg");
    ASSERT_EQ(photo.width(), 462);
    ASSERT_EQ(photo.height(), 600);

    DrawingSettings settings;  // the start-up state
    settings.parameters.FrameOn = false;
    JobContext job;
    const Drawing drawing = drawPhoto(photo, settings, DrawingResources::builtin(), job);
    ASSERT_TRUE(drawing.drawn);
    EXPECT_EQ(drawing.picture.width(), 462);
    EXPECT_EQ(drawing.picture.height(), 600);
    const std::vector<unsigned char> encoded = encodeJpeg(drawing.picture);
    EXPECT_TRUE(std::equal(encoded.begin(), encoded.end(), stored.begin(), stored.end()))
        << "resources/engine/sample-drawing.jpg is not what the engine draws now";
}

}  // namespace
}  // namespace gr
