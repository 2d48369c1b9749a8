// The EXIF orientation of a JPEG file, and turning a picture upright by it. Phone cameras store the
// sensor's rows as they come and only record how the phone was held; without this, portrait photos
// open lying on their side.

#include <libexif/exif-data.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/codecs/picture_file.h"
#include "engine/core/parallel.h"

namespace gr {

namespace {

// The payload of the first APP1 segment that starts with the EXIF identifier, found by walking the
// marker segments up to the start of the picture data. Empty when there is none.
std::span<const unsigned char> exifSegment(std::span<const unsigned char> bytes) {
    static constexpr unsigned char kExifId[] = {'E', 'x', 'i', 'f', 0, 0};
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return {};
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != 0xFF) return {};  // not a marker where one must be: give up quietly
        const unsigned char marker = bytes[at + 1];
        if (marker == 0xFF) {  // fill byte before a marker
            ++at;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return {};             // end of picture, start of scan data
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
            at += 2;
            continue;
        }
        const std::size_t length = (std::size_t{bytes[at + 2]} << 8) | bytes[at + 3];  // includes itself
        if (length < 2 || at + 2 + length > bytes.size()) return {};
        const std::span<const unsigned char> payload = bytes.subspan(at + 4, length - 2);
        if (marker == 0xE1 && payload.size() >= sizeof kExifId &&
            std::equal(std::begin(kExifId), std::end(kExifId), payload.begin())) {
            return payload;
        }
        at += 2 + length;
    }
    return {};
}

struct ExifDataRelease {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

}  // namespace

int jpegExifOrientation(std::span<const unsigned char> bytes) {
    const std::span<const unsigned char> segment = exifSegment(bytes);
    if (segment.empty()) return 1;
    std::unique_ptr<ExifData, ExifDataRelease> data(exif_data_new());
    if (!data) return 1;
    // Read the tags as written: "fixing" them to the standard could invent an orientation entry.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data.get(), segment.data(), static_cast<unsigned int>(segment.size()));
    // Only the main picture's directory counts; IFD 1 describes the thumbnail.
    ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (entry == nullptr || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 ||
        entry->data == nullptr || entry->size < 2) {
        return 1;
    }
    const int value = exif_get_short(entry->data, exif_data_get_byte_order(data.get()));
    return value >= 1 && value <= 8 ? value : 1;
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
