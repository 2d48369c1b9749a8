#pragma once
// Picture files put together byte by byte for the codec tests: JPEGs written by libjpeg directly (colour
// layouts our own encoder never makes), BMPs field by field, and the checks the codec tests share.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "engine/codecs/picture_file.h"
#include "engine/core/bitmap.h"
#include "support/temp_folder.h"

namespace gr::codec_test {

using Bytes = std::vector<unsigned char>;

inline void expectFileError(const std::function<void()>& action, const std::string& name,
                            const std::string& fragment) {
    try {
        action();
        ADD_FAILURE() << "no error; expected one containing \"" << fragment << "\"";
    } catch (const PictureFileError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(name), std::string::npos) << message;
        EXPECT_NE(message.find(fragment), std::string::npos) << message;
    }
}

// A temporary folder of the test's own (support/temp_folder.h).
using test::TempFolder;

inline void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Finds a marker segment (0xFF, code) before the scan data; its offset or npos.
inline std::size_t findMarker(const Bytes& jpeg, unsigned char code) {
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        if (jpeg[at + 1] == code) return at;
        if (jpeg[at + 1] == 0xDA) break;
        at += 2 + ((jpeg[at + 2] << 8) | jpeg[at + 3]);
    }
    return std::string::npos;
}

// A JPEG written by libjpeg directly, with colour layouts our own encoder never makes.
struct LibjpegFile {
    int width = 0, height = 0;
    int components = 3;
    J_COLOR_SPACE input = JCS_RGB;
    J_COLOR_SPACE stored = JCS_YCbCr;
    bool adobeMarker = true;  // only consulted for CMYK and YCCK, where libjpeg writes it by default
    std::vector<unsigned char> samples;  // rows top to bottom, components interleaved
    bool progressive = false;
    bool arithmetic = false;
    std::vector<unsigned char> icc{};  // an embedded colour profile, when not empty

    Bytes encode() const {
        jpeg_compress_struct info{};
        jpeg_error_mgr errors{};
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = static_cast<JDIMENSION>(width);
        info.image_height = static_cast<JDIMENSION>(height);
        info.input_components = components;
        info.in_color_space = input;
        jpeg_set_defaults(&info);
        jpeg_set_colorspace(&info, stored);
        if (stored == JCS_CMYK || stored == JCS_YCCK) info.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
        jpeg_set_quality(&info, 95, TRUE);
        if (progressive) jpeg_simple_progression(&info);
        if (arithmetic) info.arith_code = TRUE;
        jpeg_start_compress(&info, TRUE);
        if (!icc.empty()) jpeg_write_icc_profile(&info, icc.data(), static_cast<unsigned int>(icc.size()));
        while (info.next_scanline < info.image_height) {
            JSAMPROW row =
                const_cast<JSAMPROW>(samples.data() + info.next_scanline * static_cast<std::size_t>(width) *
                                                          static_cast<std::size_t>(components));
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        Bytes bytes(buffer, buffer + size);
        std::free(buffer);
        return bytes;
    }
};

// A BMP file put together field by field, so each test states exactly what the header claims.
struct BmpFile {
    std::uint32_t headerSize = 40;
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative: top-down
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t paletteCount = 0;
    std::vector<std::array<std::uint8_t, 3>> palette;  // blue, green, red
    std::vector<std::uint32_t> masks;                  // red, green, blue(, alpha)
    Bytes pixels;
    std::optional<std::uint32_t> dataOffset;
    std::optional<std::uint32_t> imageSize;

    Bytes bytes() const {
        const bool core = headerSize == 12;
        // Room for every field written below even when the stated header size is too small for them.
        Bytes out(14 + std::max<std::uint32_t>(headerSize, core ? 12 : 40), 0);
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
        put32(14, headerSize);
        if (core) {
            put16(18, static_cast<std::uint32_t>(width));
            put16(20, static_cast<std::uint32_t>(height));
            put16(22, 1);
            put16(24, bits);
        } else {
            put32(18, static_cast<std::uint32_t>(width));
            put32(22, static_cast<std::uint32_t>(height));
            put16(26, 1);
            put16(28, bits);
            put32(30, compression);
            put32(34, imageSize.value_or(static_cast<std::uint32_t>(pixels.size())));
            put32(46, paletteCount);
            if (headerSize >= 52) {
                for (std::size_t i = 0; i < masks.size() && 40 + 4 * i + 4 <= headerSize; ++i) {
                    put32(14 + 40 + 4 * i, masks[i]);
                }
            }
        }
        if (headerSize == 40) {
            for (std::uint32_t m : masks) {
                out.resize(out.size() + 4);
                put32(out.size() - 4, m);
            }
        }
        for (const auto& entry : palette) {
            out.insert(out.end(), entry.begin(), entry.end());
            if (!core) out.push_back(0);
        }
        put32(10, dataOffset.value_or(static_cast<std::uint32_t>(out.size())));
        out.insert(out.end(), pixels.begin(), pixels.end());
        put32(2, static_cast<std::uint32_t>(out.size()));
        return out;
    }
};

inline std::vector<std::array<std::uint8_t, 3>> randomPalette(std::size_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::array<std::uint8_t, 3>> palette(count);
    for (auto& entry : palette)
        for (auto& v : entry)
            v = static_cast<std::uint8_t>(random());
    return palette;
}

inline BmpFile validEightBitFile() {
    BmpFile file;
    file.width = 4;  // 4 bytes a row: no padding, so every byte of the file is needed
    file.height = 3;
    file.bits = 8;
    file.palette = randomPalette(256, 1);
    file.pixels = Bytes(12, 7);
    return file;
}

inline BmpFile validRunLengthFile() {
    BmpFile file = validEightBitFile();
    file.compression = 1;
    file.pixels = {4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 0, 1};  // the last row is left without a line end
    return file;
}

// An APP1 segment holding a TIFF header and IFD 0 with one orientation entry (or, with inThumbnail,
// an empty IFD 0 followed by an IFD 1 holding it), spliced in after the start marker.
inline Bytes withExifOrientation(const Bytes& jpeg, int orientation, bool bigEndian,
                                 bool inThumbnail = false) {
    Bytes tiff;
    auto put16 = [&](unsigned v) {
        if (bigEndian) {
            tiff.push_back(static_cast<unsigned char>(v >> 8));
            tiff.push_back(static_cast<unsigned char>(v));
        } else {
            tiff.push_back(static_cast<unsigned char>(v));
            tiff.push_back(static_cast<unsigned char>(v >> 8));
        }
    };
    auto put32 = [&](unsigned v) {
        if (bigEndian) {
            put16(v >> 16);
            put16(v & 0xFFFF);
        } else {
            put16(v & 0xFFFF);
            put16(v >> 16);
        }
    };
    tiff.push_back(bigEndian ? 'M' : 'I');
    tiff.push_back(bigEndian ? 'M' : 'I');
    put16(42);
    put32(8);  // IFD 0 right after the header
    auto putOrientationIfd = [&](unsigned next) {
        put16(1);       // one entry
        put16(0x0112);  // Orientation
        put16(3);       // SHORT
        put32(1);
        put16(static_cast<unsigned>(orientation));
        put16(0);
        put32(next);
    };
    if (inThumbnail) {
        put16(0);   // IFD 0: no entries
        put32(14);  // IFD 1 follows
        putOrientationIfd(0);
    } else {
        putOrientationIfd(0);
    }
    Bytes segment = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    const std::size_t length = segment.size() - 2;
    segment[2] = static_cast<unsigned char>(length >> 8);
    segment[3] = static_cast<unsigned char>(length);
    Bytes out = jpeg;
    out.insert(out.begin() + 2, segment.begin(), segment.end());
    return out;
}

// The pixel limit set for one test, put back as it was afterwards.
class ScopedPixelLimit {
  public:
    explicit ScopedPixelLimit(std::int64_t pixels) : previous_(maxPicturePixels()) {
        setMaxPicturePixels(pixels);
    }
    ~ScopedPixelLimit() { setMaxPicturePixels(previous_); }
    ScopedPixelLimit(const ScopedPixelLimit&) = delete;
    ScopedPixelLimit& operator=(const ScopedPixelLimit&) = delete;

  private:
    std::int64_t previous_;
};

// The offsets of a JPEG's scans: each start-of-scan marker and where its entropy-coded data end (at
// the next marker that is neither a stuffed byte nor a restart marker).
struct Scan {
    std::size_t begin;  // the 0xFF of the SOS marker
    std::size_t end;    // the 0xFF of the marker after its data
};
inline std::vector<Scan> findScans(const Bytes& jpeg) {
    std::vector<Scan> scans;
    std::size_t at = 2;
    while (at + 4 <= jpeg.size()) {
        if (jpeg[at] != 0xFF) return scans;
        const unsigned char marker = jpeg[at + 1];
        if (marker == 0xD9) return scans;
        const std::size_t length = (std::size_t{jpeg[at + 2]} << 8) | jpeg[at + 3];
        if (marker != 0xDA) {
            at += 2 + length;
            continue;
        }
        std::size_t end = at + 2 + length;
        while (end + 1 < jpeg.size() && !(jpeg[end] == 0xFF && jpeg[end + 1] != 0 &&
                                          !(jpeg[end + 1] >= 0xD0 && jpeg[end + 1] <= 0xD7)))
            ++end;
        scans.push_back({at, end});
        at = end;
    }
    return scans;
}

}  // namespace gr::codec_test
