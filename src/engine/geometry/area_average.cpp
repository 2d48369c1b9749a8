// The old picture's W columns and the new one's w are laid over one axis of W x w units: old column x
// spans [x w, (x + 1) w), new column c spans [c W, (c + 1) W), and a weight is the length of an
// overlap. Rows likewise. A new pixel is sum(weight_x weight_y value) / (W H), rounded half up: the sum
// is at most 255 W H < 2^40, exact in 64 bits. Rows of the new picture are independent and run in
// parallel. Each first sums its old rows by row weight, byte by byte across the whole row (at most
// 255 H < 2^24 a value: a plain loop that vectorizes), then weights those sums by column, so the
// column weights are applied once a new row instead of once an old row.
//
// Plain transcription: tests/reference/area_average_reference.cpp.

#include "engine/geometry/area_average.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "engine/core/parallel.h"

namespace gr {

namespace {

// The old columns (or rows) under each new one, and the weight of each.
struct Span {
    int first = 0;
    int last = 0;                        // inclusive
    std::vector<std::uint32_t> weights;  // one for each of first..last
};

std::vector<Span> spans(int oldSize, int newSize) {
    std::vector<Span> out(static_cast<std::size_t>(newSize));
    const auto from = static_cast<std::int64_t>(oldSize);
    const auto to = static_cast<std::int64_t>(newSize);
    for (int c = 0; c < newSize; ++c) {
        const std::int64_t begin = c * from;  // in units: a new pixel is oldSize long
        const std::int64_t end = begin + from;
        Span& span = out[static_cast<std::size_t>(c)];
        span.first = static_cast<int>(begin / to);
        span.last = static_cast<int>((end - 1) / to);
        for (int x = span.first; x <= span.last; ++x) {
            const std::int64_t overlap = std::min(end, (x + 1) * to) - std::max(begin, x * to);
            span.weights.push_back(static_cast<std::uint32_t>(overlap));
        }
    }
    return out;
}

}  // namespace

Bitmap downscaleAreaAverage(const Bitmap& source, int width, int height) {
    if (width < 1 || height < 1 || width > source.width() || height > source.height())
        throw std::invalid_argument("area averaging only makes a picture smaller");
    const std::vector<Span> columns = spans(source.width(), width);
    const std::vector<Span> rows = spans(source.height(), height);
    const std::uint64_t total = std::uint64_t{static_cast<std::uint32_t>(source.width())} *
                                static_cast<std::uint32_t>(source.height());
    Bitmap out(width, height, Bitmap::Uninitialized{});
    const std::size_t oldValues = source.stride();
    parallelFor(height, [&](int begin, int end) {
        std::vector<std::uint32_t> rowSums(oldValues);
        for (int r = begin; r < end; ++r) {
            const Span& rowSpan = rows[static_cast<std::size_t>(r)];
            std::uint32_t* sums = rowSums.data();
            {
                const std::uint8_t* in = source.row(rowSpan.first);
                const std::uint32_t weight = rowSpan.weights.front();
                for (std::size_t i = 0; i < oldValues; ++i)
                    sums[i] = weight * in[i];
            }
            for (int y = rowSpan.first + 1; y <= rowSpan.last; ++y) {
                const std::uint8_t* in = source.row(y);
                const std::uint32_t weight = rowSpan.weights[static_cast<std::size_t>(y - rowSpan.first)];
                for (std::size_t i = 0; i < oldValues; ++i)
                    sums[i] += weight * in[i];
            }
            std::uint8_t* o = out.row(r);
            for (int c = 0; c < width; ++c) {
                const Span& span = columns[static_cast<std::size_t>(c)];
                std::uint64_t b = 0, g = 0, red = 0;
                const std::uint32_t* p = sums + static_cast<std::size_t>(span.first) * 3;
                for (const std::uint32_t weight : span.weights) {
                    b += std::uint64_t{weight} * p[0];
                    g += std::uint64_t{weight} * p[1];
                    red += std::uint64_t{weight} * p[2];
                    p += 3;
                }
                o[3 * c] = static_cast<std::uint8_t>((b + total / 2) / total);
                o[3 * c + 1] = static_cast<std::uint8_t>((g + total / 2) / total);
                o[3 * c + 2] = static_cast<std::uint8_t>((red + total / 2) / total);
            }
        }
    });
    return out;
}

}  // namespace gr
