// EXIF through libexif: read as written (no tags invented to follow the standard), trimmed, written
// back as one block.

#include "engine/codecs/photo_metadata.h"

#include <fcntl.h>
#include <libexif/exif-data.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>

namespace gr {

namespace {

// Room for every segment before the picture data that can hold EXIF (APP0 and APP1 of up to 64 KiB
// each, and a little more).
constexpr std::size_t kExifSearchBytes = 192 * 1024;
// What one JPEG segment holds after its length field.
constexpr std::size_t kMaxSegmentPayload = 65533;

// Deleter for the unique_ptr in exifForDrawing, so that every return there drops the reference
// that exif_data_new gave.
struct ExifDataRelease {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

// Each removal changes both count and the entries array, so both are read again on every turn.
// Taking the last entry each time empties the directory without skipping any.
void removeEveryEntry(ExifContent* content) {
    while (content != nullptr && content->count > 0)
        exif_content_remove_entry(content, content->entries[content->count - 1]);
}

void removeEntry(ExifContent* content, ExifTag tag) {
    if (ExifEntry* entry = exif_content_get_entry(content, tag)) exif_content_remove_entry(content, entry);
}

}  // namespace

// The result is a view into bytes, not a copy, so it is valid only as long as the caller keeps
// them.
std::span<const unsigned char> jpegExifBlock(std::span<const unsigned char> bytes) {
    static constexpr unsigned char kExifId[] = {'E', 'x', 'i', 'f', 0, 0};
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return {};
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != 0xFF) return {};  // not a marker where one must be: give up quietly
        const unsigned char marker = bytes[at + 1];
        // A marker may be preceded by fill bytes of 0xFF. Moving on by one makes the last 0xFF the
        // start of the real marker.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return {};             // end of picture, start of scan data
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
            at += 2;
            continue;
        }
        // The length is big-endian and counts its own two bytes but not the marker. With a segment
        // at 2 and length bytes 00 10, length is 16, the payload is the 14 bytes from 6, and the
        // next marker is at 20.
        const std::size_t length = (std::size_t{bytes[at + 2]} << 8) | bytes[at + 3];
        // Below 2, length - 2 would wrap around to a huge size. A segment that runs past the bytes
        // given is refused too, even if only its end is cut off.
        if (length < 2 || at + 2 + length > bytes.size()) return {};
        const std::span<const unsigned char> payload = bytes.subspan(at + 4, length - 2);
        // APP1 also carries other data, such as XMP, so one without the identifier is stepped over
        // and the walk goes on.
        if (marker == 0xE1 && payload.size() >= sizeof kExifId &&
            std::equal(std::begin(kExifId), std::end(kExifId), payload.begin())) {
            return payload;
        }
        at += 2 + length;
    }
    return {};
}

std::vector<std::uint8_t> readPhotoExif(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::vector<unsigned char> start(kExifSearchBytes);
    std::size_t used = 0;
    while (used < start.size()) {
        const ssize_t got = ::read(fd, start.data() + used, start.size() - used);
        if (got < 0 && errno == EINTR) continue;
        // A read error counts as the end of the file: what came before it is still searched.
        if (got <= 0) break;
        used += static_cast<std::size_t>(got);
    }
    ::close(fd);
    start.resize(used);
    const std::span<const unsigned char> block = jpegExifBlock(start);
    // Copied out, because block points into start, which is gone after the return.
    return {block.begin(), block.end()};
}

std::vector<std::uint8_t> exifForDrawing(std::span<const std::uint8_t> exifBlock, bool keepGps) {
    if (exifBlock.empty()) return {};
    std::unique_ptr<ExifData, ExifDataRelease> data(exif_data_new());
    if (!data) return {};
    // This must come before the load, which is when libexif would apply its corrections.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data.get(), exifBlock.data(), static_cast<unsigned int>(exifBlock.size()));
    ExifData* d = data.get();

    // Only an orientation that is present is changed, in place and in the block's own byte order;
    // none is added. The format and size checks keep the two-byte write inside the entry's data.
    if (ExifEntry* orientation = exif_content_get_entry(d->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION)) {
        if (orientation->format == EXIF_FORMAT_SHORT && orientation->size >= 2)
            exif_set_short(orientation->data, exif_data_get_byte_order(d), 1);
    }
    removeEveryEntry(d->ifd[EXIF_IFD_1]);  // the thumbnail's own tags
    if (d->data != nullptr) {
        std::free(d->data);  // libexif's default allocator
        // Cleared so that neither the save nor the final unref touches the freed thumbnail.
        d->data = nullptr;
        d->size = 0;
    }
    removeEntry(d->ifd[EXIF_IFD_EXIF], EXIF_TAG_PIXEL_X_DIMENSION);
    removeEntry(d->ifd[EXIF_IFD_EXIF], EXIF_TAG_PIXEL_Y_DIMENSION);
    removeEntry(d->ifd[EXIF_IFD_EXIF], EXIF_TAG_MAKER_NOTE);
    if (!keepGps) removeEveryEntry(d->ifd[EXIF_IFD_GPS]);

    unsigned char* saved = nullptr;
    unsigned int size = 0;
    exif_data_save_data(d, &saved, &size);
    // Takes over the buffer libexif allocated, so it is freed even when the copy below throws.
    const std::unique_ptr<unsigned char, decltype(&std::free)> owner(saved, &std::free);
    if (saved == nullptr || size == 0 || size > kMaxSegmentPayload) return {};
    bool tagged = false;
    // libexif writes its header even when no tags are left, so size alone cannot show that the
    // block is empty.
    for (const ExifContent* content : d->ifd)
        tagged = tagged || content->count > 0;
    if (!tagged) return {};
    try {
        return {saved, saved + size};
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace gr
