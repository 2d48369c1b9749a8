#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/styles/style_filters.h"
#include "reference/styles_reference_pencil_ink.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

StyleEnvironment environment(bool soften, bool texture, int strength, const Bitmap* paper) {
    StyleEnvironment env;
    env.parameters = defaultParameters(dsFrameAndTextureOnly);
    env.parameters.SoftenEdges = soften;
    env.parameters.AddTexture = texture;
    env.parameters.TextureStrength = strength;
    env.paperTexture = paper;
    return env;
}

Bitmap run(const Bitmap& source, const StyleEnvironment& env) {
    Bitmap destination(3, 3);
    TextureOnlyFilter(source, destination, env);
    return destination;
}

TEST(TextureOnlyFilter, MatchesTheReferenceOnAwkwardSizesAtEveryThreadCount) {
    const Bitmap textures[] = {test::randomPicture(256, 256, 1), test::randomPicture(5, 3, 2)};
    struct Case {
        bool soften, texture;
        int strength;
    };
    const Case cases[] = {{false, false, 1}, {true, false, 1}, {false, true, 0},
                          {true, true, 1},   {true, true, 2},  {false, true, 9}};
    for (const test::Size size : test::awkwardSizes()) {
        const Bitmap source = test::photoLikePicture(size.width, size.height, 3);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const StyleEnvironment env =
                environment(cases[i].soften, cases[i].texture, cases[i].strength, &textures[i % 2]);
            Bitmap expected;
            reference::TextureOnlyFilter(source, expected, env);
            for (int threads : test::kThreadCounts) {
                test::EngineThreads scoped(threads);
                ASSERT_EQ(test::firstDifference(expected, run(source, env)), "")
                    << "case " << i << ", " << threads;
            }
        }
    }
}

TEST(TextureOnlyFilter, WithoutOptionsTheDrawingIsThePhoto) {
    for (const test::Size size : test::awkwardSizes()) {
        const Bitmap source = test::randomPicture(size.width, size.height, 4);
        // No texture is needed when the option is off.
        EXPECT_EQ(run(source, environment(false, false, 1, nullptr)), source);
    }
}

TEST(TextureOnlyFilter, TheTextureRepeatsEvery255PixelsAndSparesRowAndColumnZero) {
    const Bitmap texture = test::randomPicture(256, 256, 5);
    const Bitmap source = test::photoLikePicture(300, 280, 6);
    const Bitmap flat = test::uniformPicture(300, 280, 120, 120, 120);
    const Bitmap out = run(flat, environment(false, true, 2, &texture));
    bool differsAt256 = false;
    for (int y = 1; y < out.height(); ++y) {
        for (int x = 1; x < out.width(); ++x) {
            for (int c = 0; c < 3; ++c) {
                const int value = out.row(y)[3 * x + c];
                if (x + 255 < out.width()) {
                    ASSERT_EQ(out.row(y)[3 * (x + 255) + c], value) << x << ", " << y;
                }
                if (y + 255 < out.height()) {
                    ASSERT_EQ(out.row(y + 255)[3 * x + c], value) << x << ", " << y;
                }
                if (x + 256 < out.width()) differsAt256 |= out.row(y)[3 * (x + 256) + c] != value;
            }
        }
    }
    EXPECT_TRUE(differsAt256);

    const Bitmap textured = run(source, environment(true, true, 1, &texture));
    for (int x = 0; x < source.width(); ++x)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(textured.row(0)[3 * x + c], source.row(0)[3 * x + c]);
    for (int y = 0; y < source.height(); ++y)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(textured.row(y)[c], source.row(y)[c]);
}

TEST(TextureOnlyFilter, RefusesTextureWithoutAPicture) {
    Bitmap out;
    EXPECT_THROW(TextureOnlyFilter(test::randomPicture(4, 4, 7), out, environment(false, true, 1, nullptr)),
                 std::invalid_argument);
}

}  // namespace
}  // namespace gr
