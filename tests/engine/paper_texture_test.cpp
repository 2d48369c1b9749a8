/*
 * Tests ApplyPaperTexture, which blends a texture into a picture in place: a pixel gains the
 * strength and loses the texture value scaled by strength / 128, clamped to 0..255. Worked numbers
 * pin down the arithmetic, the untouched first row and column, and the repeat period, which is the
 * texture's size for Full and one less for LessOne. The last test runs engine and reference
 * through the same wrapper, so both start from equal copies of the picture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <ostream>
#include <vector>

#include "engine/finishing/paper_texture.h"
#include "reference/ops_reference.h"
#include "support/comparison.h"
#include "support/test_pictures.h"

namespace gr {
namespace {

using test::pixelAt;
// A grey texture of the given size, reproducible.
Bitmap greyTexture(int width, int height, std::uint32_t seed) {
    // Only the first byte of each random pixel is kept and copied over the other two. A 0 x 0
    // texture skips both loops.
    Bitmap texture = test::randomPicture(width, height, seed);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = texture.row(y);
        for (int x = 0; x < width; ++x)
            p[3 * x + 1] = p[3 * x + 2] = p[3 * x];
    }
    return texture;
}

TEST(ApplyPaperTexture, WorkedValues) {
    struct Case {
        const char* what;
        int picture, texture, strength, expected;
    };
    // Strength 256 doubles the texture value: 255 + 256 - 2 * 200 = 111. At strength 64 the
    // halving drops the remainder: 201 gives 100, so 100 + 64 - 100 = 64.
    const std::vector<Case> cases = {
        {"128 changes nothing, light", 77, 128, 64, 77},
        {"128 changes nothing, normal", 0, 128, 128, 0},
        {"128 changes nothing, strong", 255, 128, 256, 255},
        {"128 changes nothing, strong ink", 200, 128, 512, 200},
        {"strong on white, texture 200", 255, 200, 256, 111},
        {"light with texture 0 gains 64", 100, 0, 64, 164},
        {"light with texture 0 saturates", 230, 0, 64, 255},
        {"ink strong: c - 4 (t - 128)", 100, 130, 512, 92},
        {"light: c + 64 - t div 2, odd t", 100, 201, 64, 64},
        {"strong ink clamps at 0", 10, 255, 512, 0},
    };
    // The 3 x 3 texture leaves LessOne a period of 2, and being uniform it must give both variants
    // the same result.
    for (const TextureIndex variant : {TextureIndex::Full, TextureIndex::LessOne}) {
        for (const Case& c : cases) {
            const auto p = static_cast<std::uint8_t>(c.picture);
            const auto t = static_cast<std::uint8_t>(c.texture);
            Bitmap picture = test::uniformPicture(4, 3, p, p, p);
            ApplyPaperTexture(picture, test::uniformPicture(3, 3, t, t, t), c.strength, variant);
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < 4; ++x) {
                    const int expected = (x == 0 || y == 0) ? c.picture : c.expected;  // row 0, column 0 stay
                    ASSERT_EQ(pixelAt(picture, x, y), (std::array<int, 3>{expected, expected, expected}))
                        << c.what << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(ApplyPaperTexture, ChannelsUseTheirOwnTextureValues) {
    Bitmap picture = test::uniformPicture(2, 2, 100, 100, 100);
    // In a 2 x 2 picture only (1, 1) lies outside the untouched row 0 and column 0. A single
    // texture pixel is enough for Full, whose period is then 1.
    ApplyPaperTexture(picture, test::uniformPicture(1, 1, 0, 128, 255), 128, TextureIndex::Full);
    // 100 + 128 - (t * 10) div 10: blue 228, green 100, red -27 clamped to 0
    EXPECT_EQ(pixelAt(picture, 1, 1), (std::array<int, 3>{228, 100, 0}));
}

TEST(ApplyPaperTexture, PatternRepeatsEveryPeriod) {
    const Bitmap texture = greyTexture(256, 256, 17);
    struct Case {
        TextureIndex variant;
        int period;
    };
    // For the same 256-pixel texture LessOne repeats after 255, so its last column and row are not
    // used.
    for (const Case c : {Case{TextureIndex::Full, 256}, Case{TextureIndex::LessOne, 255}}) {
        Bitmap picture = test::uniformPicture(600, 530, 128, 128, 128);
        ApplyPaperTexture(picture, texture, 128, c.variant);
        // Starts at 1 because row 0 and column 0 keep the picture's own value and would break the
        // comparison.
        for (int y = 1; y + c.period < 530; y += 7) {
            for (int x = 1; x + c.period < 600; ++x) {
                ASSERT_EQ(pixelAt(picture, x, y), pixelAt(picture, x + c.period, y)) << x << "," << y;
                ASSERT_EQ(pixelAt(picture, x, y), pixelAt(picture, x, y + c.period)) << x << "," << y;
            }
        }
        // Texture pixel (x mod period, y mod period) decides (x, y): 128 + 128 - t, at most 255.
        const int t = texture.row(400 % c.period)[3 * (300 % c.period)];
        // For Full this is texture pixel (44, 144), for LessOne (45, 145). A texture value of 0
        // would give 256, hence the limit.
        EXPECT_EQ(pixelAt(picture, 300, 400)[0], std::min(255, 256 - t));
    }
}

// LessOne needs at least 2 pixels each way: a side of 1 leaves a period of 0, which cannot be used
// as a divisor.
TEST(ApplyPaperTexture, TexturesTooSmallForTheVariantChangeNothing) {
    const Bitmap original = test::randomPicture(9, 8, 4);
    struct Case {
        int width, height;
        TextureIndex variant;
    };
    for (const Case c : {Case{0, 0, TextureIndex::Full}, Case{1, 1, TextureIndex::LessOne},
                         Case{1, 5, TextureIndex::LessOne}, Case{5, 1, TextureIndex::LessOne}}) {
        Bitmap picture = original;
        ApplyPaperTexture(picture, greyTexture(c.width, c.height, 2), 256, c.variant);
        EXPECT_EQ(test::firstDifference(original, picture), "") << c.width << "x" << c.height;
    }
}

// Borrows its texture, so the bitmaps must outlive the cases and stay where they are.
struct TextureCase {
    const Bitmap* texture;
    TextureIndex variant;
    int strength;
};

std::ostream& operator<<(std::ostream& out, const TextureCase& c) {
    return out << "texture " << c.texture->width() << "x" << c.texture->height() << " strength " << c.strength
               << (c.variant == TextureIndex::Full ? " full" : " less one");
}

// Builds the full product: 4 textures, 2 variants and 9 strengths make 72 cases.
std::vector<TextureCase> textureCases(const std::vector<const Bitmap*>& textures,
                                      const std::vector<int>& strengths) {
    std::vector<TextureCase> cases;
    for (const Bitmap* texture : textures)
        for (const TextureIndex variant : {TextureIndex::Full, TextureIndex::LessOne})
            for (int strength : strengths)
                cases.push_back({texture, variant, strength});
    return cases;
}

TEST(ApplyPaperTexture, MatchesReferenceAtEveryThreadCount) {
    // The 1 x 1 texture covers LessOne's period of 0, and the 3 x 5 one has unequal sides and
    // differing channels.
    const std::vector<Bitmap> textures = {greyTexture(1, 1, 1), greyTexture(2, 2, 2),
                                          test::randomPicture(3, 5, 3), greyTexture(256, 256, 4)};
    // The strengths in use, and others that take the table path (large, negative, extreme).
    const std::vector<int> strengths = {64, 256, 512, 0, 3302, 5000, -64, INT_MAX / 10, INT_MIN / 10};
    const auto textured = [](auto apply) {
        // The picture is taken by value because the function under test overwrites it.
        return [apply](Bitmap picture, const TextureCase& c) {
            apply(picture, *c.texture, c.strength, c.variant);
            return picture;
        };
    };
    const auto plain = textured(reference::ApplyPaperTexture);
    // The cast fixes one exact signature, since an auto parameter cannot be deduced from an
    // overloaded name.
    const auto engine =
        textured(static_cast<void (*)(Bitmap&, const Bitmap&, int, TextureIndex)>(ApplyPaperTexture));
    std::uint32_t seed = 60;
    std::vector<const Bitmap*> allTextures;
    for (const Bitmap& texture : textures)
        allTextures.push_back(&texture);
    // Each pixel depends on itself and its texture pixel only: random pictures show every fault.
    std::vector<test::TestPicture> pictures;
    for (const test::Size& size : test::awkwardSizes())
        pictures.push_back(
            test::namedPicture(test::randomPicture(size.width, size.height, seed++), "random"));
    test::compareWithReference(pictures, textureCases(allTextures, strengths), plain, engine);
    // Several rows per thread, and runs across the texture's edge, on one large picture.
    test::compareWithReference({test::namedPicture(test::photoLikePicture(600, 300, seed++), "photo-like")},
                               textureCases({&textures[2], &textures[3]}, {64, 512, 5000}), plain, engine);
}

}  // namespace
}  // namespace gr
