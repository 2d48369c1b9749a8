// Plain transcriptions: tests/reference/ops_reference.cpp (MulDiv, ResampleBilinear, RotateImage,
// RotatedImageSize).

#include "engine/geometry/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/gated_bands.h"
#include "engine/core/parallel.h"

namespace gr {

namespace {

// a / c rounded to the nearest integer, halves away from zero, in 64 bits.
std::int64_t roundedQuotient(std::int64_t product, std::int64_t divisor) {
    std::int64_t quotient = product / divisor;
    const std::int64_t remainder = product % divisor;
    // |remainder| >= |divisor| / 2, compared without dividing: the half goes away from zero.
    if (2 * std::llabs(remainder) >= std::llabs(divisor))
        quotient += ((product < 0) != (divisor < 0)) ? -1 : 1;
    return quotient;
}

// v rounded to the nearest integer, halves to even (the default rounding mode), as lrint does, but
// inline: the turn rounds two values per pixel.
inline int nearestInt(double v) {
#if defined(__SSE2__)
    return _mm_cvtsd_si32(_mm_set_sd(v));
#else
    return static_cast<int>(std::lrint(v));
#endif
}

// (g - 1) div 2 + half, truncating toward zero: a doubled position back to a pixel index.
inline int pixelIndex(int g, int half) {
    return (g - 1) / 2 + half;
}

// The source column and row of every destination column of one row: the rounded doubled positions
// xp * c - yp * s and xp * s + yp * c (xp * c, xp * s per column and yp * s, yp * c per row already
// formed as doubles), brought back to pixel indices.
void sourcePositions(const double* cosTerms, const double* sinTerms, int count, double ys, double yc, int hw,
                     int hh, int* sxs, int* sys) {
    int k = 0;
#if defined(__SSE2__)
    // Two doubles per instruction; the conversion rounds like nearestInt (the current rounding mode).
    const __m128d vys = _mm_set1_pd(ys);
    const __m128d vyc = _mm_set1_pd(yc);
    const __m128i one = _mm_set1_epi32(1);
    const __m128i vhw = _mm_set1_epi32(hw);
    const __m128i vhh = _mm_set1_epi32(hh);
    const auto index = [&](__m128i g, __m128i half) {
        const __m128i t = _mm_sub_epi32(g, one);
        const __m128i towardZero = _mm_add_epi32(t, _mm_srli_epi32(t, 31));  // +1 for negatives
        return _mm_add_epi32(_mm_srai_epi32(towardZero, 1), half);
    };
    for (; k + 4 <= count; k += 4) {
        const __m128i gx =
            _mm_unpacklo_epi64(_mm_cvtpd_epi32(_mm_sub_pd(_mm_loadu_pd(cosTerms + k), vys)),
                               _mm_cvtpd_epi32(_mm_sub_pd(_mm_loadu_pd(cosTerms + k + 2), vys)));
        const __m128i gy =
            _mm_unpacklo_epi64(_mm_cvtpd_epi32(_mm_add_pd(_mm_loadu_pd(sinTerms + k), vyc)),
                               _mm_cvtpd_epi32(_mm_add_pd(_mm_loadu_pd(sinTerms + k + 2), vyc)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sxs + k), index(gx, vhw));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sys + k), index(gy, vhh));
    }
#endif
    for (; k < count; ++k) {
        sxs[k] = pixelIndex(nearestInt(cosTerms[k] - ys), hw);
        sys[k] = pixelIndex(nearestInt(sinTerms[k] + yc), hh);
    }
}

struct TurnedSize {
    long long fullWidth;
    long long fullHeight;
    double sine;
    double cosine;
};

// theta = -a * pi / 180, formed in extended precision and stored as a double; sizes rounded to
// the nearest integer with halves to even (the default rounding mode, which nearbyint follows).
TurnedSize turnedSize(int width, int height, int degrees) {
    const auto theta =
        static_cast<double>(-static_cast<long double>(degrees) * std::numbers::pi_v<long double> / 180.0L);
    const double s = std::sin(theta);
    const double c = std::cos(theta);
    const double w = width;
    const double h = height;
    const auto nearest = [](double v) { return static_cast<long long>(std::nearbyint(v)); };
    return {std::llabs(nearest(h * s)) + std::llabs(nearest(w * c)),
            std::llabs(nearest(w * s)) + std::llabs(nearest(h * c)), s, c};
}

// The destination is two pixels smaller than the full turned size each way. Pictures of one or two
// pixels would get a negative size; they get an empty destination.
int destinationExtent(long long full) {
    return static_cast<int>(std::clamp<long long>(full - 2, 0, std::numeric_limits<int>::max()));
}

}  // namespace

std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
    if (c == 0) return -1;
    const std::int64_t result = roundedQuotient(static_cast<std::int64_t>(a) * b, c);
    // A result beyond 32 bits has no answer either: -1, as for a zero divisor.
    if (result > std::numeric_limits<std::int32_t>::max() ||
        result < std::numeric_limits<std::int32_t>::min()) {
        return -1;
    }
    return static_cast<std::int32_t>(result);
}

void ResampleBilinear(const Bitmap& source, Bitmap& destination) {
    ResampleBilinearPart(source, destination, 0, 0, destination.width(), destination.height());
}

void ResampleBilinearPart(const Bitmap& source, Bitmap& destination, int left, int top, int right, int bottom,
                          const JobContext* job) {
    const int dw = destination.width();
    const int dh = destination.height();
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, dw);
    bottom = std::min(bottom, dh);
    if (left >= right || top >= bottom) return;
    if (source.width() == dw && source.height() == dh && left == 0 && top == 0 && right == dw &&
        bottom == dh) {
        destination = source;
        return;
    }
    const BilinearRows rows(source, dw, dh);
    const int columns = right - left;
    runUnitsUntilCancel(
        bottom - top, columns, job,
        [&](int begin, int end) {
            for (int y = top + begin; y < top + end; ++y)
                rows.row(y, left, right, destination.row(y) + 3 * static_cast<std::size_t>(left));
        },
        std::max(1, (1 << 16) / std::max(1, 3 * columns)));
}

BilinearRows::BilinearRows(const Bitmap& source, int destinationWidth, int destinationHeight)
    : source_(&source), width_(std::max(destinationWidth, 0)), height_(std::max(destinationHeight, 0)) {
    const int sw = source.width();
    const int sh = source.height();
    if (source.empty() || width_ == 0 || height_ == 0 || (sw == width_ && sh == height_)) return;
    // Positions are 16.16 fixed point. They are kept in 64 bits: a 32-bit position overflows for
    // sources of more than 32768 pixels, and a step of (size - 1) * 65536 / destination size for
    // sources of more than 32768 pixels scaled down to a few pixels. Within 32 bits the values are
    // the same as MulDiv's.
    const std::int64_t xstep = roundedQuotient(static_cast<std::int64_t>(sw - 1) * 65536, width_);
    ystep_ = roundedQuotient(static_cast<std::int64_t>(sh - 1) * 65536, height_);
    // A column index is also kept inside the source for destinations so wide (over 131072 pixels)
    // that the rounded step would carry it past the last column.
    const auto columns = static_cast<std::size_t>(width_);
    leftByte_.resize(columns);
    rightByte_.resize(columns);
    fraction_.resize(columns);
    for (std::size_t k = 0; k < columns; ++k) {
        const std::int64_t x = static_cast<std::int64_t>(k) * xstep;
        const auto t = static_cast<std::uint32_t>(std::min<std::int64_t>(x >> 16, sw - 1));
        const std::uint32_t next = std::min<std::uint32_t>(t + 1, static_cast<std::uint32_t>(sw - 1));
        leftByte_[k] = 3 * t;
        rightByte_[k] = 3 * next;
        fraction_[k] = static_cast<std::uint32_t>(x & 65535);
    }
}

void BilinearRows::row(int y, int left, int right, std::uint8_t* out) const {
    left = std::max(left, 0);
    right = std::min(right, width_);
    if (y < 0 || y >= height_ || left >= right) return;
    const Bitmap& source = *source_;
    const auto bytes = [](int pixels) { return 3 * static_cast<std::size_t>(pixels); };
    if (source.empty()) {
        // Nothing to sample from: the destination is left white rather than read out of bounds.
        std::memset(out, 255, bytes(right - left));
        return;
    }
    if (source.width() == width_ && source.height() == height_) {
        std::memcpy(out, source.row(y) + bytes(left), bytes(right - left));
        return;
    }
    const int sh = source.height();
    const std::int64_t position = y * ystep_;
    const int r1 = static_cast<int>(std::min<std::int64_t>(position >> 16, sh - 1));
    const int r2 = r1 < sh - 1 ? r1 + 1 : r1;  // the last source row pairs with itself
    const auto fy = static_cast<std::uint32_t>(position & 65535);
    const std::uint32_t z2 = fy + 1;       // weight of row r2
    const std::uint32_t iz2 = 65536 - fy;  // weight of row r1; z2 + iz2 = 65537
    const std::uint8_t* upper = source.row(r1);
    const std::uint8_t* lower = source.row(r2);
    for (auto k = static_cast<std::size_t>(left); k < static_cast<std::size_t>(right); ++k, out += 3) {
        const std::uint32_t fx = fraction_[k];
        // MulDiv(fx, weight, 65536) for non-negative values: the half rounds up. The products stay
        // below 2^32.
        const std::uint32_t w2 = (fx * iz2 + 32768) >> 16;
        const std::uint32_t w1 = iz2 - w2;
        const std::uint32_t w4 = (fx * z2 + 32768) >> 16;
        const std::uint32_t w3 = z2 - w4;
        const std::uint8_t* p1 = upper + leftByte_[k];
        const std::uint8_t* p2 = upper + rightByte_[k];
        const std::uint8_t* p3 = lower + leftByte_[k];
        const std::uint8_t* p4 = lower + rightByte_[k];
        // The weights sum to 65537, so 255 at most comes out: no clamp.
        for (int ch = 0; ch < 3; ++ch) {
            out[ch] =
                static_cast<std::uint8_t>((p1[ch] * w1 + p2[ch] * w2 + p3[ch] * w3 + p4[ch] * w4) >> 16);
        }
    }
}

RotatedSize RotatedImageSize(int width, int height, int degrees) {
    const TurnedSize size = turnedSize(width, height, degrees);
    return {destinationExtent(size.fullWidth), destinationExtent(size.fullHeight)};
}

namespace {

// The rows of the turn: destination row r holds turned row top + r, columns left .. left + columns - 1.
// Every turned row is polled, from the bottom up, whether it is computed or not, so progress and cancel
// come as for the whole turn.
void turnRows(const Bitmap& source, Bitmap& destination, int degrees, int left, int top,
              const JobContext& job) {
    const int width = source.width();
    const int height = source.height();
    const TurnedSize size = turnedSize(width, height, degrees);
    const int outWidth = destinationExtent(size.fullWidth);
    const int outHeight = destinationExtent(size.fullHeight);
    const int columns = destination.width();
    const int rows = destination.height();
    if (outHeight <= 0) return;

    // Centring offsets come from the full sizes, not the destination's; all divisions truncate.
    const long long ox = (size.fullWidth - width) / 2;
    const long long oy = (size.fullHeight - height) / 2;
    const int hw = width / 2;
    const int hh = height / 2;
    const double s = size.sine;
    const double c = size.cosine;
    const int lastRow = outHeight - 1;  // nH - 3
    const int stage = degrees > 0 ? 1 : 3;

    // xp * c and xp * s of every column, each product rounded to a double exactly as when it is
    // formed inside the per-pixel expression.
    std::vector<double> columnCos(static_cast<std::size_t>(columns));
    std::vector<double> columnSin(static_cast<std::size_t>(columns));
    for (int k = 0; k < columns; ++k) {
        const auto xp = static_cast<double>(2 * (left + k - ox - hw) + 1);  // doubled, from the source centre
        columnCos[static_cast<std::size_t>(k)] = xp * c;
        columnSin[static_cast<std::size_t>(k)] = xp * s;
    }

    const bool preview = job.previewMode();
    // Unit i is the turned row lastRow - i: rows are turned from the bottom up.
    auto gate = [&](int i) {
        const int r = lastRow - i;
        if (!preview && r % 10 == 0) job.keepAlive();
        if (job.cancelRequested()) return false;
        job.reportProgress(i, lastRow, stage, 3);
        return true;
    };
    auto work = [&](int begin, int end, bool) {
        std::vector<int> sxs(static_cast<std::size_t>(columns));
        std::vector<int> sys(static_cast<std::size_t>(columns));
        for (int i = begin; i < end; ++i) {
            const int r = lastRow - i;
            if (r < top || r >= top + rows) continue;
            const auto yp = static_cast<double>(2 * (r - oy - hh) + 1);
            const double ys = yp * s;
            const double yc = yp * c;
            sourcePositions(columnCos.data(), columnSin.data(), columns, ys, yc, hw, hh, sxs.data(),
                            sys.data());
            std::uint8_t* out = destination.row(r - top);
            for (int k = 0; k < columns; ++k, out += 3) {
                const int sx = sxs[static_cast<std::size_t>(k)];
                const int sy = sys[static_cast<std::size_t>(k)];
                if (static_cast<unsigned>(sx) < static_cast<unsigned>(width) &&
                    static_cast<unsigned>(sy) < static_cast<unsigned>(height)) {
                    const std::uint8_t* in = source.row(sy) + 3 * static_cast<std::size_t>(sx);
                    out[0] = in[0];
                    out[1] = in[1];
                    out[2] = in[2];
                } else {
                    out[0] = out[1] = out[2] = 255;  // outside the source: white
                }
            }
        }
    };
    runGatedBands(outHeight, gatedBandUnits(outWidth), gate, work);
}

}  // namespace

void RotateImage(const Bitmap& source, Bitmap& destination, int degrees, const JobContext& job) {
    const RotatedSize size = RotatedImageSize(source.width(), source.height(), degrees);
    // Resizing keeps what the destination held where the sizes overlap: rows a cancel leaves
    // unwritten show it.
    destination.resize(size.width, size.height);
    turnRows(source, destination, degrees, 0, 0, job);
}

void RotateImagePart(const Bitmap& source, Bitmap& destination, int degrees, int left, int top, int width,
                     int height, const JobContext& job) {
    const RotatedSize size = RotatedImageSize(source.width(), source.height(), degrees);
    if (left < 0 || top < 0 || width < 0 || height < 0 || left > size.width - width ||
        top > size.height - height) {
        throw std::invalid_argument("RotateImagePart: the part does not lie inside the turned picture");
    }
    destination.resize(width, height);
    turnRows(source, destination, degrees, left, top, job);
}

}  // namespace gr
