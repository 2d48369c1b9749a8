// The EXIF orientation of a photo, and turning a picture upright by it. Phone cameras store the
// sensor's rows as they come and only record how the phone was held; without this, portrait photos
// open lying on their side.

#include <libexif/exif-data.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/codecs/photo_metadata.h"
#include "engine/codecs/picture_file.h"
#include "engine/core/parallel.h"

namespace gr {

namespace {

struct ExifDataRelease {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

}  // namespace

int jpegExifOrientation(std::span<const unsigned char> bytes) {
    return exifOrientation(jpegExifBlock(bytes));
}

int exifOrientation(std::span<const unsigned char> exifBlock) {
    if (exifBlock.empty()) return 1;
    std::unique_ptr<ExifData, ExifDataRelease> data(exif_data_new());
    if (!data) return 1;
    // Read the tags as written: "fixing" them to the standard could invent an orientation entry.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data.get(), exifBlock.data(), static_cast<unsigned int>(exifBlock.size()));
    // Only the main picture's directory counts; IFD 1 describes the thumbnail.
    ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (entry == nullptr || entry->components < 1 || entry->data == nullptr) return 1;
    const ExifByteOrder order = exif_data_get_byte_order(data.get());
    long value = 0;
    if (entry->format == EXIF_FORMAT_SHORT && entry->size >= 2) {
        value = exif_get_short(entry->data, order);
    } else if (entry->format == EXIF_FORMAT_LONG && entry->size >= 4) {
        value = static_cast<long>(exif_get_long(entry->data, order));
    } else {
        return 1;
    }
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
}

Bitmap applyExifOrientation(const Bitmap& picture, int orientation) {
    if (orientation < 2 || orientation > 8 || picture.empty()) return picture;
    const int w = picture.width();
    const int h = picture.height();
    const bool swapsSides = orientation >= 5;
    Bitmap upright(swapsSides ? h : w, swapsSides ? w : h, Bitmap::Uninitialized{});  // every pixel set below
    const int uw = upright.width();

    // For every upright pixel (x, y), the stored pixel it shows. The EXIF value says where the stored
    // row 0 and column 0 belong: 2 mirrored left-right, 3 half turn, 4 mirrored top-bottom, 5 mirrored
    // along the main diagonal, 6 to be turned a quarter clockwise, 7 mirrored along the other
    // diagonal, 8 to be turned a quarter anticlockwise.
    parallelFor(upright.height(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            std::uint8_t* out = upright.row(y);
            if (!swapsSides) {
                const int sy = orientation == 2 ? y : h - 1 - y;
                const std::uint8_t* in = picture.row(sy);
                if (orientation == 4) {
                    std::copy(in, in + picture.stride(), out);
                    continue;
                }
                for (int x = 0; x < uw; ++x) {
                    const std::uint8_t* p = in + 3 * static_cast<std::size_t>(w - 1 - x);
                    out[3 * x] = p[0];
                    out[3 * x + 1] = p[1];
                    out[3 * x + 2] = p[2];
                }
                continue;
            }
            // Sides swapped: upright row y is a stored column, walked down (5, 6) or up (7, 8).
            const int sx = (orientation == 5 || orientation == 6) ? y : w - 1 - y;
            const std::uint8_t* column = picture.data() + 3 * static_cast<std::size_t>(sx);
            const std::size_t stride = picture.stride();
            const bool downwards = orientation == 5 || orientation == 8;
            for (int x = 0; x < uw; ++x) {
                const int sy = downwards ? x : h - 1 - x;
                const std::uint8_t* p = column + static_cast<std::size_t>(sy) * stride;
                out[3 * x] = p[0];
                out[3 * x + 1] = p[1];
                out[3 * x + 2] = p[2];
            }
        }
    });
    return upright;
}

}  // namespace gr
