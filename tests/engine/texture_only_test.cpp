/*
 * Tests a style that keeps the photo as it is apart from two options, softened edges and a paper
 * texture. Each test builds a StyleEnvironment from option settings, with or without a texture
 * picture, and hands it to the filter together with a source. The first holds the output against
 * the reference filter over several option sets. The others pin single rules without the
 * reference: unchanged output with both options off, the period of the texture, the untouched
 * first row and column, and the exception when the texture is missing.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/styles/style_filters.h"
#include "reference/styles_reference_pencil_ink.h"
#include "support/comparison.h"
#include "support/style_settings.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

// The destination starts at 3 x 3, so a result equal to a source of another size also shows that
// the filter resized it.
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
    // Both options off, each one alone, and both together; with the texture on, the strengths run
    // from 0 to 9.
    const Case cases[] = {{false, false, 1}, {true, false, 1}, {false, true, 0},
                          {true, true, 1},   {true, true, 2},  {false, true, 9}};
    std::vector<StyleEnvironment> environments;
    // i % 2 hands the 256 x 256 texture to cases 0, 2 and 4 and the 5 x 3 one to cases 1, 3 and 5,
    // so strengths 1 and 9 run with the tiny texture.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        environments.push_back(test::styleEnvironment({.style = dsFrameAndTextureOnly,
                                                       .softenEdges = cases[i].soften,
                                                       .addTexture = cases[i].texture,
                                                       .textureStrength = cases[i].strength},
                                                      {.paperTexture = &textures[i % 2]}));
    }
    test::compareWithReference(
        test::awkwardPictures({.photoLike = 3}), environments,
        [](const Bitmap& source, const StyleEnvironment& env) {
            Bitmap expected;
            reference::TextureOnlyFilter(source, expected, env);
            return expected;
        },
        run);
}

TEST(TextureOnlyFilter, WithoutOptionsTheDrawingIsThePhoto) {
    for (const test::Size size : test::awkwardSizes()) {
        const Bitmap source = test::randomPicture(size.width, size.height, 4);
        // No texture is needed when the option is off.
        EXPECT_EQ(run(source, test::styleEnvironment({.style = dsFrameAndTextureOnly,
                                                      .softenEdges = false,
                                                      .addTexture = false,
                                                      .textureStrength = 1},
                                                     {})),
                  source);
    }
}

TEST(TextureOnlyFilter, TheTextureRepeatsEvery255PixelsAndSparesRowAndColumnZero) {
    const Bitmap texture = test::randomPicture(256, 256, 5);
    const Bitmap source = test::photoLikePicture(300, 280, 6);
    const Bitmap flat = test::uniformPicture(300, 280, 120, 120, 120);
    const Bitmap out = run(
        flat,
        test::styleEnvironment(
            {.style = dsFrameAndTextureOnly, .softenEdges = false, .addTexture = true, .textureStrength = 2},
            {.paperTexture = &texture}));
    // Equal pixels 255 apart would also come from a texture that changes nothing. One difference
    // at a distance of 256 shows that the texture varies and that its period is not its full
    // width.
    bool differsAt256 = false;
    // Starts at 1 because row and column 0 carry no texture and would not match their partners. At
    // 300 x 280 the checks pair columns 1 to 44 with 256 to 299, and rows 1 to 24 with 256 to 279.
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

    // Softening is on here too, so neither option may touch row 0 or column 0.
    const Bitmap textured = run(
        source,
        test::styleEnvironment(
            {.style = dsFrameAndTextureOnly, .softenEdges = true, .addTexture = true, .textureStrength = 1},
            {.paperTexture = &texture}));
    for (int x = 0; x < source.width(); ++x)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(textured.row(0)[3 * x + c], source.row(0)[3 * x + c]);
    for (int y = 0; y < source.height(); ++y)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(textured.row(y)[c], source.row(y)[c]);
}

TEST(TextureOnlyFilter, RefusesTextureWithoutAPicture) {
    Bitmap out;
    EXPECT_THROW(TextureOnlyFilter(test::randomPicture(4, 4, 7), out,
                                   test::styleEnvironment({.style = dsFrameAndTextureOnly,
                                                           .softenEdges = false,
                                                           .addTexture = true,
                                                           .textureStrength = 1},
                                                          {})),
                 std::invalid_argument);
}

}  // namespace
}  // namespace gr
