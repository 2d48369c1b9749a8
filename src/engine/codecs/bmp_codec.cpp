// BMP files: every depth and layout in common use read into the 24-bit picture, and 24-bit files
// written. Every number a header gives is checked against the file before it is used: a header that
// lies gets a message, never a read past the end of the bytes.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "engine/codecs/codec_support.h"
#include "engine/codecs/picture_file.h"
#include "engine/core/parallel.h"

namespace gr {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;  // the OS/2 1.x header: 16-bit sizes, 3-byte palette
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint64_t kMaxRunLengthPixelsPerByte = 4096;

enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kJpeg = 4,
    kPng = 5,
    kAlphaBitFields = 6,
};

std::uint16_t u16(std::span<const unsigned char> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t u32(std::span<const unsigned char> b, std::size_t at) {
    return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
           (std::uint32_t{b[at + 3]} << 24);
}
std::int32_t i32(std::span<const unsigned char> b, std::size_t at) {
    return static_cast<std::int32_t>(u32(b, at));
}

struct Colour {
    std::uint8_t blue = 0, green = 0, red = 0;
};

// One colour channel of a packed 16- or 32-bit pixel: where its bits are and how they scale to 0..255.
class ChannelMask {
  public:
    ChannelMask() = default;
    explicit ChannelMask(std::uint32_t mask) : mask_(mask) {
        if (mask == 0) return;
        shift_ = std::countr_zero(mask);
        bits_ = std::popcount(mask);
        maximum_ = mask >> shift_;
        for (std::uint32_t v = 0; v < 256 && v <= maximum_; ++v)
            table_[v] = scale(v);
    }
    // Contiguous masks only: a channel scattered over separate bits has no sensible value.
    bool contiguous() const { return mask_ == 0 || std::countr_one(mask_ >> shift_) == bits_; }
    std::uint32_t mask() const { return mask_; }

    std::uint8_t value(std::uint32_t pixel) const {
        const std::uint32_t v = (pixel & mask_) >> shift_;
        return maximum_ <= 255 ? table_[v] : scale(v);
    }

  private:
    // v of maximum_ levels to 0..255, rounded to nearest: 5-bit 31 and 8-bit 255 both become 255.
    std::uint8_t scale(std::uint32_t v) const {
        return static_cast<std::uint8_t>((std::uint64_t{v} * 255 + maximum_ / 2) / maximum_);
    }
    std::uint32_t mask_ = 0;
    int shift_ = 0;
    int bits_ = 0;
    std::uint32_t maximum_ = 0;
    std::array<std::uint8_t, 256> table_{};
};

struct Layout {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool topDown = false;
    int bits = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t imageSize = 0;
    std::uint32_t dataOffset = 0;
    std::array<Colour, 256> palette{};  // entries the file does not give stay black
    std::array<ChannelMask, 3> masks;   // red, green, blue
};

std::string compressionName(std::uint32_t compression) {
    switch (compression) {
        case kRgb:
            return "uncompressed";
        case kRle8:
            return "RLE8";
        case kRle4:
            return "RLE4";
        case kBitFields:
        case kAlphaBitFields:
            return "bit-field";
        default:
            return "compression " + std::to_string(compression);
    }
}

Layout readLayout(std::span<const unsigned char> bytes, const std::string& name, std::int64_t maxPixels) {
    if (bytes.empty()) codec::fail(name, FailureKind::FileEmpty);
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M')
        codec::fail(name, FailureKind::BmpNoSignature);
    if (bytes.size() < kFileHeaderSize + 4) codec::fail(name, FailureKind::BmpTruncatedHeader);

    Layout layout;
    layout.dataOffset = u32(bytes, 10);
    const std::uint32_t headerSize = u32(bytes, 14);
    const bool core = headerSize == kCoreHeaderSize;
    // 40: the usual header; 52 and 56 add the colour masks; 64 is OS/2's second version (its first 40
    // bytes are the usual header); 108 and 124 add colour-space data we do not need.
    if (!core && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 64 &&
        headerSize != 108 && headerSize != 124) {
        codec::fail(name, FailureKind::BmpHeaderSize, {codec::number(headerSize)});
    }
    if (bytes.size() < kFileHeaderSize + headerSize) codec::fail(name, FailureKind::BmpTruncatedHeader);

    std::uint32_t paletteCount = 0;
    if (core) {
        layout.width = u16(bytes, 18);
        layout.height = u16(bytes, 20);
        layout.bits = u16(bytes, 24);
    } else {
        layout.width = i32(bytes, 18);
        const std::int64_t height = i32(bytes, 22);
        layout.topDown = height < 0;
        layout.height = height < 0 ? -height : height;
        layout.bits = u16(bytes, 28);
        layout.compression = u32(bytes, 30);
        layout.imageSize = u32(bytes, 34);
        paletteCount = u32(bytes, 46);
    }
    codec::checkPictureSize(layout.width, layout.height, name, maxPixels);

    // Compression and bit count must agree; each pair below is the only one the format defines.
    const int bits = layout.bits;
    switch (layout.compression) {
        case kRgb:
            if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
                codec::fail(name, FailureKind::BmpBitCount, {codec::number(bits)});
            }
            break;
        case kRle8:
        case kRle4:
        case kBitFields:
        case kAlphaBitFields: {
            const bool fits = layout.compression == kRle8   ? bits == 8
                              : layout.compression == kRle4 ? bits == 4
                                                            : bits == 16 || bits == 32;
            if (!fits) {
                codec::fail(name, FailureKind::BmpCompressionBits,
                            {compressionName(layout.compression), codec::number(bits)});
            }
            if (headerSize == 64 && layout.compression >= kBitFields) {
                codec::fail(name, FailureKind::BmpOs2Compression, {codec::number(layout.compression)});
            }
            break;
        }
        case kJpeg:
        case kPng:
            codec::fail(name, FailureKind::BmpEmbeddedPicture,
                        {layout.compression == kJpeg ? "JPEG" : "PNG"});
        default:
            codec::fail(name, FailureKind::BmpUnknownCompression, {codec::number(layout.compression)});
    }

    // Where the header, the masks and the palette end; the pixel data may not start before that.
    std::size_t end = kFileHeaderSize + headerSize;
    if (layout.compression == kBitFields || layout.compression == kAlphaBitFields) {
        std::size_t masksAt = kFileHeaderSize + kInfoHeaderSize;
        if (headerSize == kInfoHeaderSize) {
            // The plain header keeps its masks after it.
            end += layout.compression == kAlphaBitFields ? 16 : 12;
            if (bytes.size() < end) codec::fail(name, FailureKind::BmpTruncatedMasks);
        }
        for (int c = 0; c < 3; ++c)
            layout.masks[c] = ChannelMask(u32(bytes, masksAt + 4 * c));
    } else if (bits == 16) {
        layout.masks = {ChannelMask(0x7C00), ChannelMask(0x03E0), ChannelMask(0x001F)};
    } else if (bits == 32) {
        layout.masks = {ChannelMask(0xFF0000), ChannelMask(0xFF00), ChannelMask(0xFF)};
    }
    if (bits == 16 || bits == 32) {
        const std::uint64_t room = bits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
        std::uint32_t seen = 0;
        for (const ChannelMask& m : layout.masks) {
            if (!m.contiguous() || m.mask() > room || (seen & m.mask()) != 0) {
                codec::fail(name, FailureKind::BmpMasksInvalid, {codec::number(bits)});
            }
            seen |= m.mask();
        }
    }

    if (bits <= 8) {
        const std::uint32_t possible = 1u << bits;
        if (paletteCount > possible) {
            codec::fail(name, FailureKind::BmpPaletteCount,
                        {codec::number(paletteCount), codec::number(bits)});
        }
        const std::size_t entrySize = core ? 3 : 4;
        std::size_t count = paletteCount != 0 ? paletteCount : possible;
        if (layout.dataOffset >= end) {
            const std::size_t room = (layout.dataOffset - end) / entrySize;
            if (count > room) {
                // A palette left at its implied full size may be written shorter; a stated count must fit.
                if (paletteCount != 0) {
                    codec::fail(name, FailureKind::BmpPaletteOverlaps, {codec::number(paletteCount)});
                }
                count = room;
            }
        }
        if (bytes.size() < end + count * entrySize) codec::fail(name, FailureKind::BmpTruncatedPalette);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = end + i * entrySize;
            layout.palette[i] = Colour{bytes[at], bytes[at + 1], bytes[at + 2]};
        }
        end += count * entrySize;
    }

    if (layout.dataOffset < end) {
        codec::fail(name, FailureKind::BmpDataInHeader, {codec::number(layout.dataOffset)});
    }
    if (layout.dataOffset >= bytes.size()) {
        codec::fail(name, FailureKind::BmpDataPastEnd,
                    {codec::number(layout.dataOffset), codec::number(bytes.size())});
    }
    return layout;
}

// One stored row of an uncompressed file to blue-green-red.
void convertRow(const Layout& layout, const unsigned char* in, std::uint8_t* out, int width) {
    switch (layout.bits) {
        case 24:
            std::memcpy(out, in, static_cast<std::size_t>(width) * 3);
            return;
        case 1:
        case 4:
        case 8: {
            const int bits = layout.bits;
            const int perByte = 8 / bits;
            const unsigned mask = (1u << bits) - 1;
            for (int x = 0; x < width; ++x) {
                // Leftmost pixel in the highest bits.
                const int shift = 8 - bits * (x % perByte + 1);
                const Colour c = layout.palette[(in[x / perByte] >> shift) & mask];
                out[3 * x] = c.blue;
                out[3 * x + 1] = c.green;
                out[3 * x + 2] = c.red;
            }
            return;
        }
        case 16:
        case 32: {
            const bool wide = layout.bits == 32;
            const ChannelMask& r = layout.masks[0];
            const ChannelMask& g = layout.masks[1];
            const ChannelMask& b = layout.masks[2];
            for (int x = 0; x < width; ++x) {
                const std::uint32_t pixel =
                    wide ? (std::uint32_t{in[4 * x]} | (std::uint32_t{in[4 * x + 1]} << 8) |
                            (std::uint32_t{in[4 * x + 2]} << 16) | (std::uint32_t{in[4 * x + 3]} << 24))
                         : (std::uint32_t{in[2 * x]} | (std::uint32_t{in[2 * x + 1]} << 8));
                out[3 * x] = b.value(pixel);
                out[3 * x + 1] = g.value(pixel);
                out[3 * x + 2] = r.value(pixel);
            }
            return;
        }
        default:
            return;  // excluded by readLayout
    }
}

Bitmap decodeUncompressed(std::span<const unsigned char> bytes, const Layout& layout,
                          const std::string& name) {
    const auto width = static_cast<int>(layout.width);
    const auto height = static_cast<int>(layout.height);
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * layout.bits + 31) / 32 * 4;
    // The last row's padding is often left out; its pixels are all that must be there.
    const std::uint64_t lastRowBytes = (static_cast<std::uint64_t>(width) * layout.bits + 7) / 8;
    const std::uint64_t needed = rowBytes * static_cast<std::uint64_t>(height - 1) + lastRowBytes;
    const std::uint64_t available = bytes.size() - layout.dataOffset;
    if (needed > available) {
        codec::fail(name, FailureKind::BmpPixelsMissing, {codec::number(needed), codec::number(available)});
    }
    Bitmap picture = codec::allocatePicture(width, height, name);
    const unsigned char* data = bytes.data() + layout.dataOffset;
    parallelFor(height, [&](int begin, int end) {
        for (int stored = begin; stored < end; ++stored) {
            const int y = layout.topDown ? stored : height - 1 - stored;
            convertRow(layout, data + rowBytes * static_cast<std::uint64_t>(stored), picture.row(y), width);
        }
    });
    return picture;
}

// Run-length data: pairs (count, index) repeat one index (RLE4: two alternating nibbles); a zero count
// starts an escape: 0 end of line, 1 end of picture, 2 move by (dx, dy), 3 or more a literal run
// padded to a 16-bit boundary. Pixels the stream skips keep palette entry 0. Runs reaching past the
// right edge or below the last row are clipped.
Bitmap decodeRunLength(std::span<const unsigned char> bytes, const Layout& layout, const std::string& name) {
    const auto width = static_cast<int>(layout.width);
    const auto height = static_cast<int>(layout.height);
    std::span<const unsigned char> data = bytes.subspan(layout.dataOffset);
    if (layout.imageSize != 0 && layout.imageSize < data.size()) data = data.first(layout.imageSize);
    // Moves, line ends and the end mark let a few bytes stand for any size, so the format sets no
    // floor; but encoders write runs of at most 255 pixels, some 128 pixels a byte. A stream that
    // claims more than 32 times that is a header lying about the picture, not a picture: refused
    // before its memory is taken.
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (pixels > kMaxRunLengthPixelsPerByte * data.size()) {
        codec::fail(name, FailureKind::BmpRunsTooFew,
                    {compressionName(layout.compression), codec::number(data.size()), codec::number(width),
                     codec::number(height)});
    }

    Bitmap picture = codec::allocatePicture(width, height, name);
    const Colour background = layout.palette[0];
    picture.fill(background.blue, background.green, background.red);

    const bool four = layout.compression == kRle4;
    std::int64_t x = 0;
    std::int64_t row = 0;  // stored row: 0 is the bottom unless the picture is top-down
    auto put = [&](unsigned index) {
        if (x < width && row < height) {
            const int y = layout.topDown ? static_cast<int>(row) : height - 1 - static_cast<int>(row);
            const Colour c = layout.palette[index];
            std::uint8_t* p = picture.row(y) + 3 * x;
            p[0] = c.blue;
            p[1] = c.green;
            p[2] = c.red;
        }
        ++x;
    };

    std::size_t at = 0;
    auto truncated = [&] {
        codec::fail(name, FailureKind::BmpRunsEndEarly, {compressionName(layout.compression)});
    };
    for (;;) {
        if (at + 2 > data.size()) {
            // A stream whose line ends already covered every row is complete without the final mark.
            if (row >= height) break;
            truncated();
        }
        const unsigned count = data[at];
        const unsigned value = data[at + 1];
        at += 2;
        if (count > 0) {
            for (unsigned i = 0; i < count; ++i)
                put(four ? ((i % 2 == 0) ? value >> 4 : value & 0x0F) : value);
            continue;
        }
        if (value == 0) {
            x = 0;
            ++row;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (at + 2 > data.size()) truncated();
            x += data[at];
            row += data[at + 1];
            at += 2;
        } else {
            const std::size_t literalBytes = four ? (value + 1) / 2 : value;
            const std::size_t padded = (literalBytes + 1) / 2 * 2;
            if (at + literalBytes > data.size()) truncated();
            for (unsigned i = 0; i < value; ++i) {
                put(four ? ((i % 2 == 0) ? data[at + i / 2] >> 4 : data[at + i / 2] & 0x0F) : data[at + i]);
            }
            at = std::min(at + padded, data.size());
        }
    }
    return picture;
}

}  // namespace

Bitmap decodeBmp(std::span<const unsigned char> bytes, const std::string& nameForErrors,
                 std::int64_t maxPixels) {
    const Layout layout = readLayout(bytes, nameForErrors, maxPixels);
    if (layout.compression == kRle8 || layout.compression == kRle4)
        return decodeRunLength(bytes, layout, nameForErrors);
    return decodeUncompressed(bytes, layout, nameForErrors);
}

std::vector<unsigned char> encodeBmp(const Bitmap& picture) {
    if (picture.empty()) throw PictureFileError(FailureKind::EmptyPictureNotSaved, {}, {"BMP"});
    const std::size_t rowBytes = (picture.stride() + 3) / 4 * 4;
    const std::uint64_t pixelBytes =
        static_cast<std::uint64_t>(rowBytes) * static_cast<std::uint64_t>(picture.height());
    const std::uint64_t headers = kFileHeaderSize + kInfoHeaderSize;
    if (headers + pixelBytes > std::numeric_limits<std::uint32_t>::max()) {
        throw PictureFileError(FailureKind::BmpFileTooLarge, {},
                               {codec::number(picture.width()), codec::number(picture.height())});
    }
    std::vector<unsigned char> out;
    try {
        out.assign(static_cast<std::size_t>(headers + pixelBytes), 0);
    } catch (const std::bad_alloc&) {
        throw PictureFileError(FailureKind::NoMemoryToEncode, {}, {"BMP"});
    }
    auto put16 = [&](std::size_t at, std::uint32_t v) {
        out[at] = static_cast<unsigned char>(v);
        out[at + 1] = static_cast<unsigned char>(v >> 8);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, static_cast<std::uint32_t>(out.size()));
    put32(10, static_cast<std::uint32_t>(headers));
    put32(14, kInfoHeaderSize);
    put32(18, static_cast<std::uint32_t>(picture.width()));
    put32(22, static_cast<std::uint32_t>(picture.height()));  // positive: bottom row first
    put16(26, 1);                                             // planes
    put16(28, 24);                                            // bits a pixel
    put32(30, kRgb);
    put32(34, static_cast<std::uint32_t>(pixelBytes));
    put32(38, 2835);  // 72 dots an inch, in dots a metre
    put32(42, 2835);
    const int height = picture.height();
    unsigned char* data = out.data() + headers;
    parallelFor(height, [&](int begin, int end) {
        for (int stored = begin; stored < end; ++stored) {
            std::memcpy(data + rowBytes * static_cast<std::size_t>(stored), picture.row(height - 1 - stored),
                        picture.stride());
        }
    });
    return out;
}

}  // namespace gr
