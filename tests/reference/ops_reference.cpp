/*
 * Works out the picture operations channel by channel in integer arithmetic, with floating point
 * just for turning. The 3x3 filters share one loop that reads the untouched picture and writes a
 * copy, while block contrast changes the picture in place, so its second pass starts from the
 * result of its first. Resampling and MulDiv share one rounding rule, and the turned size and the
 * turned picture come from the same calculation, so they agree. Operations that take a job stop
 * early on a cancel and leave the part done so far.
 */
#include "reference/ops_reference.h"
#include "reference/reference_support.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

namespace gr::reference {

namespace {

// One block of BlockContrast through the tile: copied in, its mean taken, PivotContrast with the
// running pivot, copied back. Only the block's pixels inside the picture are copied or counted.
void treatBlock(Bitmap& picture, Bitmap& tile, int x0, int y0, int& pivot, int amount) {
    long long sum = 0;
    int inside = 0;
    for (int dy = 0; dy < 10; ++dy) {
        for (int dx = 0; dx < 10; ++dx) {
            const int x = x0 + dx, y = y0 + dy;
            if (x >= picture.width() || y >= picture.height()) continue;
            for (int ch = 0; ch < 3; ++ch) {
                at(tile, dx, dy, ch) = at(picture, x, y, ch);
                sum += at(picture, x, y, ch);
            }
            ++inside;
        }
    }
    // The divisor counts the pixels inside the picture, so a block cut off at the edge still gets
    // a true mean. Callers must pass an origin inside the picture, or this divides by zero.
    const long long mean = sum / (3LL * inside);  // S div 300 for a whole block
    // The pivot goes half the way to the block's mean, truncated toward zero: from 127 with mean
    // 200 it becomes 163, and with mean 126 it stays at 127.
    pivot = pivot + static_cast<int>((mean - pivot) / 2);
    // The whole tile is treated, including leftovers of earlier blocks. They do no harm, because
    // the loop below copies back the same pixels that were copied in.
    PivotContrast(tile, pivot, amount);
    for (int dy = 0; dy < 10; ++dy) {
        for (int dx = 0; dx < 10; ++dx) {
            const int x = x0 + dx, y = y0 + dy;
            if (x >= picture.width() || y >= picture.height()) continue;
            for (int ch = 0; ch < 3; ++ch)
                at(picture, x, y, ch) = at(tile, dx, dy, ch);
        }
    }
}

// Rounds on absolute values and restores the sign afterwards, so halves go away from zero: 5 / 2
// gives 3 and -5 / 2 gives -3. The divisor must not be zero.
long long roundHalfAway(long long product, long long divisor) {
    const long long magnitude = (std::llabs(product) + std::llabs(divisor) / 2) / std::llabs(divisor);
    return (product < 0) != (divisor < 0) ? -magnitude : magnitude;
}

// Hands the formula the sum of the nine values around a pixel, centre included, and the centre
// value itself. The one-pixel border keeps its values, and a picture under 3 pixels in either
// direction stays as it is.
template <class Formula>
void filter3x3(Bitmap& picture, Formula formula) {
    // Results go to the copy because later pixels still need the old values of their neighbours.
    Bitmap copy = picture;
    const int w = picture.width(), h = picture.height();
    if (h >= 3 && w >= 3) {
        for (int y = 1; y <= h - 2; ++y) {
            for (int x = 1; x <= w - 2; ++x) {
                for (int ch = 0; ch < 3; ++ch) {
                    int s9 = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            s9 += at(picture, x + dx, y + dy, ch);
                    at(copy, x, y, ch) = formula(s9, at(picture, x, y, ch));
                }
            }
        }
    }
    picture = copy;
}

}  // namespace

void Lighten(Bitmap& picture, int amount) {
    Bitmap copy = picture;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            for (int ch = 0; ch < 3; ++ch) {
                const long long c = at(picture, x, y, ch);
                // Moves a value by a percentage of its distance to white: 200 with amount 5 gains
                // 55 * 5 / 100 = 2, while 250 gains nothing because 25 / 100 truncates to 0.
                at(copy, x, y, ch) = clamp255(c + ((255 - c) * amount) / 100);
            }
    picture = copy;
}

void AdjustSaturation(Bitmap& picture, int amount, const JobContext& job) {
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // All three channels are read before the first is written, since the grey value and
            // the differences need the old ones.
            const long long b = at(picture, x, y, 0), g = at(picture, x, y, 1), r = at(picture, x, y, 2);
            const long long grey = (30 * r + 59 * g + 11 * b) / 300;
            at(picture, x, y, 0) = clamp255(b + ((b - grey) * amount) / 100);
            at(picture, x, y, 1) = clamp255(g + ((g - grey) * amount) / 100);
            at(picture, x, y, 2) = clamp255(r + ((r - grey) * amount) / 100);
        }
        if (!job.previewMode()) job.keepAlive();
        // Checked after each row, in preview mode too; the rows already treated stay changed.
        if (job.cancelRequested()) return;
    }
}

void PivotContrast(Bitmap& picture, int pivot, int amount) {
    Bitmap copy = picture;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            for (int ch = 0; ch < 3; ++ch) {
                const long long c = at(picture, x, y, ch);
                // Pushes values away from the pivot when amount is positive: with pivot 100 and
                // amount 10, 150 becomes 155 and 60 becomes 56. Truncation toward zero leaves
                // values close to the pivot alone, such as 95.
                at(copy, x, y, ch) = clamp255(c + ((c - pivot) * amount) / 100);
            }
    picture = copy;
}

// Treats the picture in two passes of 10 x 10 blocks, the second shifted by 5 pixels both ways so
// that it works across the block edges of the first. Half of amount is applied in each pass.
void BlockContrast(Bitmap& picture, unsigned amount, const JobContext& job) {
    const int w = picture.width(), h = picture.height();
    const int half = static_cast<int>(amount >> 1);
    Bitmap tile(11, 11);

    // For a height of 25 this gives 1, so the blocks start at rows 0 and 10 and rows 20 to 24 are
    // left to the second pass. For heights 1 to 9 the division truncates to 0, and one cut-off
    // block is treated.
    const int lastRow1 = (h - 10) / 10, lastColumn1 = (w - 10) / 10;
    if (h > 0) {
        for (int i = 0; i <= lastRow1; ++i) {
            // The pivot starts afresh for each row of blocks and then carries from block to block,
            // so the blocks must be taken from left to right.
            int pivot = 127;
            for (int j = 0; j <= lastColumn1 && w > 0; ++j)
                treatBlock(picture, tile, 10 * j, 10 * i, pivot, half);
            if (!job.previewMode()) {
                if (amount == 20) job.reportProgress(i, lastRow1, 1, 2);
                job.keepAlive();
                if (job.cancelRequested()) return;
            }
        }
    }

    // Height 25 gives blocks at rows 5 and 15. Height 5 gives -1 and no block; height 6 gives 0
    // and one block with just row 5 inside, so a block is never wholly outside.
    const int lastRow2 = (h - 15) / 10, lastColumn2 = (w - 15) / 10;
    for (int i = 0; i <= lastRow2; ++i) {
        int pivot = 127;
        for (int j = 0; j <= lastColumn2; ++j) {
            treatBlock(picture, tile, 10 * j + 5, 10 * i + 5, pivot, half);
            if (job.cancelRequested()) return;
        }
        if (!job.previewMode()) {
            if (amount == 20) job.reportProgress(i, lastRow2, 2, 2);
            job.keepAlive();
            if (job.cancelRequested()) return;
        }
    }
}

void BoxBlur3x3(Bitmap& picture) {
    filter3x3(picture, [](int s9, int) { return static_cast<std::uint8_t>(s9 / 9); });
}

void Soften3x3(Bitmap& picture) {
    // The mean counts twice against the centre: a centre of 90 with mean 60 gives (90 + 120) / 3 =
    // 70.
    filter3x3(picture, [](int s9, int c) {
        const int m = s9 / 9;
        return static_cast<std::uint8_t>((c + m + m) / 3);
    });
}

void Sharpen3x3(Bitmap& picture) {
    filter3x3(picture, [](int s9, int c) {
        // The mean of the eight neighbours, without the centre. A centre of 100 with neighbours at
        // 80 gives (500 - 80) / 4 = 105, and a flat area keeps its value.
        const int n = (s9 - c) / 8;
        int v = 5 * c - n;
        if (v < 0) v = 0;
        v = v / 4;
        if (v > 255) v = 255;
        return static_cast<std::uint8_t>(v);
    });
}

std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
    // -1 reports a zero divisor or a result outside 32 bits, but it can also be a genuine result.
    // The product is formed in 64 bits and cannot overflow.
    if (c == 0) return -1;
    const long long result = roundHalfAway(static_cast<long long>(a) * b, c);
    if (result > std::numeric_limits<std::int32_t>::max() ||
        result < std::numeric_limits<std::int32_t>::min())
        return -1;
    return static_cast<std::int32_t>(result);
}

void ResampleBilinear(const Bitmap& source, Bitmap& destination) {
    const int sw = source.width(), sh = source.height();
    const int dw = destination.width(), dh = destination.height();
    // Equal sizes need this direct copy: the step below would be under one source pixel and would
    // blend neighbours.
    if (sw == dw && sh == dh) {
        destination = source;
        return;
    }
    if (dw <= 0 || dh <= 0) return;
    if (sw <= 0 || sh <= 0) {
        destination.fillWhite();
        return;
    }
    // The steps as MulDiv forms them, in 64 bits so that large pictures do not overflow.
    const long long xstep = roundHalfAway(static_cast<long long>(sw - 1) * 65536, dw);
    // Steps are in 1/65536 of a source pixel. Going from 3 rows to 4 gives 2 * 65536 / 4 = 32768,
    // so the rows read at 0, 0.5, 1 and 1.5.
    const long long ystep = roundHalfAway(static_cast<long long>(sh - 1) * 65536, dh);
    long long y = 0;
    for (int row = 0; row < dh; ++row) {
        int r1 = static_cast<int>(y >> 16);
        if (r1 > sh - 1) r1 = sh - 1;
        // On the last source row both rows are the same one, which keeps the read inside the
        // picture.
        const int r2 = r1 < sh - 1 ? r1 + 1 : r1;
        const int fy = static_cast<int>(y & 65535);
        // The two row weights add up to 65537, and the four pixel weights below split exactly that
        // sum. A flat area keeps its value after the shift, and 255 cannot overflow the byte.
        const int z2 = fy + 1;
        const int iz2 = 65536 - fy;
        long long x = 0;
        for (int column = 0; column < dw; ++column) {
            int t = static_cast<int>(x >> 16);
            if (t > sw - 1) t = sw - 1;
            const int fx = static_cast<int>(x & 65535);
            const int t2 = t + 1 > sw - 1 ? sw - 1 : t + 1;
            const long long w2 = MulDiv(fx, iz2, 65536);
            const long long w1 = iz2 - w2;
            const long long w4 = MulDiv(fx, z2, 65536);
            const long long w3 = z2 - w4;
            for (int ch = 0; ch < 3; ++ch) {
                const long long value = (at(source, t, r1, ch) * w1 + at(source, t2, r1, ch) * w2 +
                                         at(source, t, r2, ch) * w3 + at(source, t2, r2, ch) * w4) >>
                                        16;
                at(destination, column, row, ch) = static_cast<std::uint8_t>(value);
            }
            x += xstep;
        }
        y += ystep;
    }
}

namespace {

// theta = -a * pi / 180 in extended precision, stored as a double; the full turned size with each
// product rounded to the nearest integer, halves to even.
struct Turn {
    double s, c;
    long long nW, nH;
};
Turn turn(int w, int h, int degrees) {
    const auto theta =
        static_cast<double>(-static_cast<long double>(degrees) * std::numbers::pi_v<long double> / 180.0L);
    Turn t{std::sin(theta), std::cos(theta), 0, 0};
    // Each product is rounded before its sign is dropped and the two are added. For 100 x 50 at 40
    // degrees the width is 32 + 77 = 109 and the height 64 + 38 = 102.
    t.nW = std::llabs(static_cast<long long>(std::nearbyint(h * t.s))) +
           std::llabs(static_cast<long long>(std::nearbyint(w * t.c)));
    t.nH = std::llabs(static_cast<long long>(std::nearbyint(w * t.s))) +
           std::llabs(static_cast<long long>(std::nearbyint(h * t.c)));
    return t;
}

}  // namespace

RotatedSize RotatedImageSize(int width, int height, int degrees) {
    const Turn t = turn(width, height, degrees);
    // Takes off the same 2 pixels as RotateImage, with the same floor at zero, so the sizes match.
    return {static_cast<int>(std::max(0LL, t.nW - 2)), static_cast<int>(std::max(0LL, t.nH - 2))};
}

void RotateImage(const Bitmap& source, Bitmap& destination, int degrees, const JobContext& job) {
    const int w = source.width(), h = source.height();
    const Turn t = turn(w, h, degrees);
    const double s = t.s, c = t.c;
    const long long nW = t.nW, nH = t.nH;
    // Pictures of one or two pixels would give a negative size: the destination is empty then.
    destination.resize(static_cast<int>(std::max(0LL, nW - 2)), static_cast<int>(std::max(0LL, nH - 2)));
    const long long ox = (nW - w) / 2, oy = (nH - h) / 2;
    const int hw = w / 2, hh = h / 2;
    // Rows run from the bottom up, so a cancel leaves the lower rows finished.
    for (long long r = nH - 3; r >= 0; --r) {
        if (!job.previewMode() && r % 10 == 0) job.keepAlive();
        if (job.cancelRequested()) return;
        job.reportProgress(static_cast<int>((nH - 3) - r), static_cast<int>(nH - 3), degrees > 0 ? 1 : 3, 3);
        // Coordinates are doubled and made odd to stand for pixel centres around the picture's
        // middle. At 0 degrees the halving below leads back to the same pixel.
        const long long yp = 2 * (r - oy - hh) + 1;
        for (long long k = nW - 3; k >= 0; --k) {
            const long long xp = 2 * (k - ox - hw) + 1;
            const auto gx = static_cast<long long>(
                std::nearbyint(static_cast<double>(xp) * c - static_cast<double>(yp) * s));
            const auto gy = static_cast<long long>(
                std::nearbyint(static_cast<double>(xp) * s + static_cast<double>(yp) * c));
            // Each destination pixel looks up the source pixel it came from, so no holes appear;
            // positions outside the source become white.
            const long long sx = (gx - 1) / 2 + hw;
            const long long sy = (gy - 1) / 2 + hh;
            for (int ch = 0; ch < 3; ++ch) {
                at(destination, static_cast<int>(k), static_cast<int>(r), ch) =
                    (sx >= 0 && sx <= w - 1 && sy >= 0 && sy <= h - 1)
                        ? static_cast<std::uint8_t>(
                              at(source, static_cast<int>(sx), static_cast<int>(sy), ch))
                        : std::uint8_t{255};
            }
        }
    }
}

void ApplyPaperTexture(Bitmap& picture, const Bitmap& texture, int strength, TextureIndex variant) {
    const int tw = texture.width(), th = texture.height();
    const bool full = variant == TextureIndex::Full;
    // The variant other than Full leaves out the texture's last row and column, so it needs at
    // least 2 pixels each way to avoid a remainder by zero.
    if (full ? (tw < 1 || th < 1) : (tw < 2 || th < 2)) return;
    // Strengths 64, 128 and 256 give 5, 10 and 20.
    const long long k = (10LL * strength) / 128;
    // Row 0 and column 0 are left without texture.
    for (int y = 1; y <= picture.height() - 1; ++y) {
        for (int x = 1; x <= picture.width() - 1; ++x) {
            const int tx = full ? x % tw : x % (tw - 1);
            const int ty = full ? y % th : y % (th - 1);
            for (int ch = 0; ch < 3; ++ch) {
                const long long c = at(picture, x, y, ch);
                const long long t = at(texture, tx, ty, ch);
                // With those strengths a texture value of 128 changes nothing: 64 - 128 * 5 / 10 =
                // 0. Darker texture lightens the picture, and lighter texture darkens it.
                at(picture, x, y, ch) = clamp255(c + strength - (t * k) / 10);
            }
        }
    }
}

}  // namespace gr::reference
