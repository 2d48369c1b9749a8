// Plain transcriptions: tests/reference/ops_reference.cpp (BoxBlur3x3, Soften3x3, Sharpen3x3).

#include "engine/neighbourhood/filters3x3.h"
#include "engine/core/vector_builds.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/gated_bands.h"
#include "engine/core/parallel.h"

namespace gr {

namespace {

// The three filters share one frame. Instead of a working copy of the whole picture, each band of
// output rows keeps the original of the row above in a small buffer: a row is overwritten only once
// its vertical sums (which need it, the row above and the row below) have been taken, and a
// channel's new value needs the old value at the same place only. The rows just above and below a
// band are saved before any band starts, since a neighbouring band may overwrite them. Every new
// value is thus computed from the picture as it was before the pass, as the filters define.
//
// Sums fit in 16 bits (nine bytes: at most 2295), which lets the compiler keep eight or sixteen
// channels per vector instruction.
// One output row: vertical sums of the three rows, then the kernel on each interior channel byte from
// its 3 x 3 sum and its own old value. mid is written in place; up and down are never mid.
template <class Kernel>
[[gnu::always_inline]] inline void filterRow(const std::uint8_t* __restrict up, std::uint8_t* mid,
                                             const std::uint8_t* __restrict down,
                                             std::uint16_t* __restrict column, std::size_t stride,
                                             Kernel kernel) {
    for (std::size_t i = 0; i < stride; ++i) {
        column[i] = static_cast<std::uint16_t>(up[i] + mid[i] + down[i]);
    }
    const std::size_t inner = stride - 6;  // channel bytes of columns 1 .. width - 2
    std::uint8_t* __restrict out = mid + 3;
    const std::uint16_t* left = column;
    const std::uint16_t* centre = column + 3;
    const std::uint16_t* right = column + 6;
    for (std::size_t i = 0; i < inner; ++i) {
        const auto s9 = static_cast<std::uint16_t>(left[i] + centre[i] + right[i]);
        out[i] = kernel(s9, out[i]);
    }
}

[[gnu::always_inline]] inline std::uint8_t boxBlurKernel(std::uint16_t s9, std::uint8_t) {
    return static_cast<std::uint8_t>(s9 / 9);
}

[[gnu::always_inline]] inline std::uint8_t softenKernel(std::uint16_t s9, std::uint8_t c) {
    const auto mean = static_cast<std::uint16_t>(s9 / 9);  // truncated before it is doubled
    return static_cast<std::uint8_t>((c + mean + mean) / 3);
}

// Sixteen-bit arithmetic throughout: 5c is at most 1275 and S8 at most 2040.
[[gnu::always_inline]] inline std::uint8_t sharpenKernel(std::uint16_t s9, std::uint8_t c) {
    const auto around = static_cast<std::uint16_t>((s9 - c) / 8);  // mean of the eight neighbours, truncated
    const auto v = static_cast<std::int16_t>(5 * c - around);
    const auto clipped = std::max<std::int16_t>(v, 0);                       // the only lower bound
    const auto quarter = static_cast<std::int16_t>(clipped / 4);             // after it, the division
    return static_cast<std::uint8_t>(std::min<std::int16_t>(quarter, 255));  // the only upper clamp
}

// The kernels as lambdas, so that each pass is compiled with its kernel inlined (forced: a plain
// function is not inlined into a build for another processor).
constexpr auto kBoxBlur = [](std::uint16_t s9, std::uint8_t c) __attribute__((always_inline)) {
    return boxBlurKernel(s9, c);
};
constexpr auto kSoften = [](std::uint16_t s9, std::uint8_t c) __attribute__((always_inline)) {
    return softenKernel(s9, c);
};
constexpr auto kSharpen = [](std::uint16_t s9, std::uint8_t c) __attribute__((always_inline)) {
    return sharpenKernel(s9, c);
};

// The row loops are built for wider vector lanes too (GR_VECTOR_BUILDS); integer arithmetic only, so
// all give the same bytes.

using RowFilter = void (*)(const std::uint8_t*, std::uint8_t*, const std::uint8_t*, std::uint16_t*,
                           std::size_t);

GR_VECTOR_BUILDS
void boxBlurRow(const std::uint8_t* up, std::uint8_t* mid, const std::uint8_t* down, std::uint16_t* column,
                std::size_t stride) {
    filterRow(up, mid, down, column, stride, kBoxBlur);
}
GR_VECTOR_BUILDS
void softenRow(const std::uint8_t* up, std::uint8_t* mid, const std::uint8_t* down, std::uint16_t* column,
               std::size_t stride) {
    filterRow(up, mid, down, column, stride, kSoften);
}
GR_VECTOR_BUILDS
void sharpenRow(const std::uint8_t* up, std::uint8_t* mid, const std::uint8_t* down, std::uint16_t* column,
                std::size_t stride) {
    filterRow(up, mid, down, column, stride, kSharpen);
}

void filterInterior(Bitmap& picture, RowFilter filterOneRow, const JobContext* job) {
    const int width = picture.width();
    const int height = picture.height();
    if (width < 3 || height < 3) return;  // no interior
    const std::size_t stride = picture.stride();
    const int interiorRows = height - 2;

    // Bands of about 256 KB of output so that every thread gets several, one band for small pictures;
    // on large pictures no more than kMostBands, so that the edges saved below stay a small share of
    // the memory (at 256 KB a band they would be an eighth of the picture: 9 MB on the pencil style's
    // turned photo, beside its own 73 MB).
    constexpr int kMostBands = 48;
    const int rowsPerBand = std::max(
        {8, static_cast<int>((std::size_t{1} << 18) / stride), (interiorRows + kMostBands - 1) / kMostBands});
    const int bands = (interiorRows + rowsPerBand - 1) / rowsPerBand;
    auto bandBegin = [&](int band) {
        return 1 + static_cast<int>(static_cast<long long>(band) * interiorRows / bands);
    };

    // Originals of the rows above and below each band: two rows a band, saved band by
    // band with the cancel flag polled between them when there is a job (left unset until then, so
    // that its page faults too come band by band).
    const std::unique_ptr<std::uint8_t[]> edges(
        new std::uint8_t[static_cast<std::size_t>(bands) * 2 * stride]);
    const int saved = runUnitsUntilCancel(
        bands, 2LL * width, job,
        [&](int bandFrom, int bandTo) {
            for (int band = bandFrom; band < bandTo; ++band) {
                const int first = bandBegin(band);
                const int last = bandBegin(band + 1) - 1;
                std::memcpy(edges.get() + (2 * static_cast<std::size_t>(band)) * stride,
                            picture.row(first - 1), stride);
                std::memcpy(edges.get() + (2 * static_cast<std::size_t>(band) + 1) * stride,
                            picture.row(last + 1), stride);
            }
        },
        16);
    if (saved < bands) return;  // cancelled: the picture is untouched

    // With a job, bands are let through in order until its cancel flag is set.
    runUnitsUntilCancel(
        bands, static_cast<long long>(rowsPerBand) * width, job,
        [&](int bandFrom, int bandTo) {
            std::vector<std::uint8_t> above(stride), spare(stride);
            std::vector<std::uint16_t> column(stride);
            for (int band = bandFrom; band < bandTo; ++band) {
                const int first = bandBegin(band);
                const int last = bandBegin(band + 1) - 1;
                const std::uint8_t* savedAbove = edges.get() + (2 * static_cast<std::size_t>(band)) * stride;
                const std::uint8_t* savedBelow =
                    edges.get() + (2 * static_cast<std::size_t>(band) + 1) * stride;
                std::memcpy(above.data(), savedAbove, stride);
                for (int y = first; y <= last; ++y) {
                    std::uint8_t* mid = picture.row(y);
                    const std::uint8_t* up = above.data();
                    const std::uint8_t* down = y == last ? savedBelow : picture.row(y + 1);
                    std::memcpy(spare.data(), mid, stride);  // the original of row y, for row y + 1
                    filterOneRow(up, mid, down, column.data(), stride);
                    above.swap(spare);
                }
            }
        },
        1);
}

}  // namespace

Filter3x3FromTheTop::Filter3x3FromTheTop(Bitmap& picture, Kind kind) : picture_(&picture), kind_(kind) {}

void Filter3x3FromTheTop::advance(int end) {
    Bitmap& picture = *picture_;
    if (picture.width() < 3 || picture.height() < 3) return;  // no interior
    end = std::min(end, picture.height() - 1);
    if (end <= done_) return;
    const std::size_t stride = picture.stride();
    // Row 0 is never softened: the first band reads it as it stands (it may not have been there before).
    if (done_ == 1) above_.assign(picture.row(0), picture.row(0) + stride);
    // Bands for the threads, each with the originals of the rows around it saved first (a band's
    // neighbour overwrites them); the first band's row above is the one kept from the last call.
    const int rows = end - done_;
    const int bands = std::clamp(rows / 8, 1, 4 * engineThreads());
    const auto bandBegin = [&](int band) {
        return done_ + static_cast<int>(static_cast<long long>(band) * rows / bands);
    };
    // Kept from call to call: freed and taken again on whichever thread makes the next band, they
    // would stay in every thread's heap.
    std::vector<std::uint8_t>& edges = edges_;
    edges.resize(static_cast<std::size_t>(bands) * 2 * stride);
    for (int band = 0; band < bands; ++band) {
        const std::uint8_t* above = band == 0 ? above_.data() : picture.row(bandBegin(band) - 1);
        std::memcpy(edges.data() + 2 * static_cast<std::size_t>(band) * stride, above, stride);
        std::memcpy(edges.data() + (2 * static_cast<std::size_t>(band) + 1) * stride,
                    picture.row(bandBegin(band + 1)), stride);
    }
    const RowFilter filterOneRow = kind_ == Kind::BoxBlur  ? boxBlurRow
                                   : kind_ == Kind::Soften ? softenRow
                                                           : sharpenRow;
    // The original of the last row, which the next call's first row reads.
    last_.assign(picture.row(end - 1), picture.row(end - 1) + stride);
    parallelFor(
        bands,
        [&](int bandFrom, int bandTo) {
            thread_local std::vector<std::uint8_t> above, spare;
            thread_local std::vector<std::uint16_t> column;
            above.resize(stride);
            spare.resize(stride);
            column.resize(stride);
            for (int band = bandFrom; band < bandTo; ++band) {
                const int first = bandBegin(band);
                const int final = bandBegin(band + 1) - 1;
                const std::uint8_t* savedBelow =
                    edges.data() + (2 * static_cast<std::size_t>(band) + 1) * stride;
                std::memcpy(above.data(), edges.data() + 2 * static_cast<std::size_t>(band) * stride, stride);
                for (int y = first; y <= final; ++y) {
                    std::uint8_t* mid = picture.row(y);
                    const std::uint8_t* down = y == final ? savedBelow : picture.row(y + 1);
                    std::memcpy(spare.data(), mid, stride);
                    filterOneRow(above.data(), mid, down, column.data(), stride);
                    above.swap(spare);
                }
            }
        },
        1);
    above_.swap(last_);
    done_ = end;
}

void BoxBlur3x3(Bitmap& picture) {
    filterInterior(picture, boxBlurRow, nullptr);
}
void Soften3x3(Bitmap& picture) {
    filterInterior(picture, softenRow, nullptr);
}
void Sharpen3x3(Bitmap& picture) {
    filterInterior(picture, sharpenRow, nullptr);
}

void BoxBlur3x3(Bitmap& picture, const JobContext* job) {
    filterInterior(picture, boxBlurRow, job);
}
void Soften3x3(Bitmap& picture, const JobContext* job) {
    filterInterior(picture, softenRow, job);
}
void Sharpen3x3(Bitmap& picture, const JobContext* job) {
    filterInterior(picture, sharpenRow, job);
}

}  // namespace gr
