// Plain transcription: reference::ApplyPaperTexture in tests/reference/ops_reference.cpp.

#include "engine/finishing/paper_texture.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/core/gated_bands.h"
#include "engine/core/vector_builds.h"

namespace gr {

namespace {

// Adds a texture run to a picture run: new = c + S - (t * k) div 10, clamped to 0..255.
// For the strengths in use (k = 5 .. 40) t * k fits 16 bits, so the loop works on sixteen-bit lanes,
// in wider builds too: every style but the paintings ends with it over the whole drawing.
GR_VECTOR_BUILDS void overlayRunNarrow(std::uint8_t* picture, const std::uint8_t* texture, std::size_t bytes,
                                       int strength, int k) {
    const auto kk = static_cast<std::uint16_t>(k);
    const auto s = static_cast<std::int16_t>(strength);
    for (std::size_t i = 0; i < bytes; ++i) {
        const auto darkening = static_cast<std::uint16_t>(static_cast<std::uint16_t>(texture[i] * kk) / 10);
        const auto v = static_cast<std::int16_t>(picture[i] + s - darkening);
        picture[i] = static_cast<std::uint8_t>(std::clamp<std::int16_t>(v, 0, 255));  // clamp to 0..255
    }
}

// Any other strength: the change each texture value makes, from a table formed in 64 bits and kept
// within -256..256, past which c + change clamps the same way.
void overlayRunTable(std::uint8_t* picture, const std::uint8_t* texture, std::size_t bytes,
                     const std::array<std::int16_t, 256>& change) {
    for (std::size_t i = 0; i < bytes; ++i) {
        picture[i] = clampByte(picture[i] + change[texture[i]]);  // clamp to 0..255
    }
}

// Rows [firstRow, endRow) of the overlay (row 0 keeps its values).
void overlay(Bitmap& picture, const Bitmap& texture, int strength, TextureIndex variant,
             const JobContext* job, int firstRow, int endRow) {
    const int width = picture.width();
    const int height = picture.height();
    const int minimum = variant == TextureIndex::Full ? 1 : 2;
    if (texture.width() < minimum || texture.height() < minimum) return;
    if (width < 2 || height < 2) return;  // row 0 and column 0 stay unchanged: nothing else is there
    // The period of the pattern: the whole texture, or all but its last row and column.
    const int periodX = variant == TextureIndex::Full ? texture.width() : texture.width() - 1;
    const int periodY = variant == TextureIndex::Full ? texture.height() : texture.height() - 1;

    const long long k = 10LL * strength / 128;  // truncating toward zero
    // S - (t * k) div 10 with the 16-bit loop when every term fits; 0 <= k <= 257 keeps t * k below
    // 65536 and S + 255 within 16 signed bits.
    const bool narrow = k >= 0 && k <= 257 && strength >= 0 && strength <= 30000;
    std::array<std::int16_t, 256> change{};
    if (!narrow) {
        for (int t = 0; t < 256; ++t) {
            const long long delta = strength - (t * k) / 10;
            change[static_cast<std::size_t>(t)] = static_cast<std::int16_t>(std::clamp(delta, -256LL, 256LL));
        }
    }

    const int first = std::max(1, firstRow);
    const int end = std::min(height, endRow);
    if (end <= first) return;
    runUnitsUntilCancel(
        end - first, width, job,
        [&](int begin, int stop) {
            for (int y = first + begin; y < first + stop; ++y) {
                std::uint8_t* row = picture.row(y);
                const std::uint8_t* textureRow = texture.row(y % periodY);
                // Columns 1 .. width - 1 in runs that stay inside one period of the texture.
                int x = 1;
                int tx = 1 % periodX;
                while (x < width) {
                    const int run = std::min(width - x, periodX - tx);
                    std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
                    const std::uint8_t* t = textureRow + 3 * static_cast<std::size_t>(tx);
                    const std::size_t bytes = 3 * static_cast<std::size_t>(run);
                    if (narrow) {
                        overlayRunNarrow(p, t, bytes, strength, static_cast<int>(k));
                    } else {
                        overlayRunTable(p, t, bytes, change);
                    }
                    x += run;
                    tx = 0;
                }
            }
        },
        std::max(1, (1 << 16) / (3 * width)));
}

}  // namespace

void ApplyPaperTexture(Bitmap& picture, const Bitmap& texture, int strength, TextureIndex variant) {
    overlay(picture, texture, strength, variant, nullptr, 0, picture.height());
}

void ApplyPaperTexture(Bitmap& picture, const Bitmap& texture, int strength, TextureIndex variant,
                       const JobContext* job) {
    overlay(picture, texture, strength, variant, job, 0, picture.height());
}

void ApplyPaperTextureRows(Bitmap& picture, const Bitmap& texture, int strength, TextureIndex variant,
                           int first, int end) {
    overlay(picture, texture, strength, variant, nullptr, first, end);
}

}  // namespace gr
