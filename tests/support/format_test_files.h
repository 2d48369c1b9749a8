#pragma once
// PNG, TIFF and WebP files of every colour type, written with the libraries themselves (layouts our own
// writers never make) from one known picture, for the format tests and the fuzz targets' seeds.

#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/codec_test_files.h"
#include "support/temp_folder.h"

namespace gr::codec_test {

// Odd width; more rows than the TIFF reader decodes at once.
constexpr int kWidth = 7;
constexpr int kHeight = 70;

// The known picture: straight 16-bit red, green, blue, alpha. Alpha runs through 0 and 65535.
inline std::uint16_t channel16(int x, int y, int c) {
    // The casts wrap modulo 65536, so the colour ramps jump back to low values within the picture.
    // Alpha has its own formula: at x = 1, y = 0, a is 53 and the result 53 * 257 + 1 = 13622.
    // Adding x makes the low byte differ from the high one, so sixteen-bit alpha is not just a
    // doubled byte.
    switch (c) {
        case 0:
            return static_cast<std::uint16_t>(x * 4099 + y * 1301 + 17);
        case 1:
            return static_cast<std::uint16_t>(x * 9001 + y * 733 + 40000);
        case 2:
            return static_cast<std::uint16_t>((x * x * 2113 + y * 3571) ^ 0x5A5A);
        default: {
            const int a = (x * 53 + y * 17) % 300;
            return static_cast<std::uint16_t>(a >= 255 ? 65535 : a * 257 + x);
        }
    }
}
// Keeps the high byte and drops the rest, the same reduction the eight-bit PNG and TIFF writers
// below apply.
inline std::uint8_t channel8(int x, int y, int c) {
    return static_cast<std::uint8_t>(channel16(x, y, c) >> 8);
}
// Scales to 0..255 rounding to nearest, which can differ from channel8: 255 gives 1 here but 0 by
// dropping the low byte. The largest product, 65535 * 255, still fits an int.
inline int rounded8(std::uint16_t v) {
    return (v * 255 + 32767) / 65535;
}
inline std::uint8_t grey8(int x, int y) {
    return channel8(x, y, 0);
}

// A palette of five colours, the last two partly and fully transparent where the file has alpha.
constexpr int kPaletteSize = 5;
inline constexpr std::uint8_t kPalette[kPaletteSize][4] = {
    {250, 10, 20, 255}, {0, 128, 255, 255}, {33, 66, 99, 255}, {200, 180, 0, 100}, {9, 9, 9, 0}};
// Each row starts two entries further on (0 1 2 3 4 0 1, then 2 3 4 0 1 2 3), and seven columns
// are enough for every row to use all five colours.
inline int paletteIndex(int x, int y) {
    return (x + 2 * y) % kPaletteSize;
}

// ---------------------------------------------------------------------------------------------
// PNG fixtures through libpng's own writer

struct PngLayout {
    int colourType;
    // The pixel loop in makePng handles 8 with a palette, and 1, 8 or 16 otherwise.
    int depth;
    bool interlaced = false;
    // Consulted only for palette files; when false, the alphas of kPalette are not written and all
    // entries are opaque.
    bool transparentPalette = false;
};

// libpng calls this for each piece of output; the vector is the pointer given to png_set_write_fn.
inline void appendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

inline Bytes makePng(const PngLayout& layout) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendToVector, nullptr);
    png_set_IHDR(png, info, kWidth, kHeight, layout.depth, layout.colourType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (layout.colourType == PNG_COLOR_TYPE_PALETTE) {
        png_color colours[kPaletteSize];
        png_byte alphas[kPaletteSize];
        for (int i = 0; i < kPaletteSize; ++i) {
            colours[i] = {kPalette[i][0], kPalette[i][1], kPalette[i][2]};
            alphas[i] = kPalette[i][3];
        }
        png_set_PLTE(png, info, colours, kPaletteSize);
        if (layout.transparentPalette) png_set_tRNS(png, info, alphas, kPaletteSize, nullptr);
    }
    // The palette and its transparency have to be set before this call, which writes the chunks
    // that precede the pixels.
    png_write_info(png, info);
    const int channels = png_get_channels(png, info);
    const int bytesPerSample = layout.depth == 16 ? 2 : 1;
    // Rows start at zero because the one-bit case only sets bits.
    std::vector<Bytes> rows(kHeight, Bytes(png_get_rowbytes(png, info), 0));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (layout.colourType == PNG_COLOR_TYPE_PALETTE) {
                rows[y][x] = static_cast<png_byte>(paletteIndex(x, y));
            } else if (layout.depth == 1) {
                // The leftmost pixel is the highest bit: row 0 sets x = 0, 3 and 6, giving 0x92.
                if ((x + y) % 3 == 0) rows[y][x / 8] |= static_cast<png_byte>(0x80 >> (x % 8));
            } else {
                for (int c = 0; c < channels; ++c) {
                    // Grey is the red channel; grey with alpha takes alpha second.
                    const int source = channels <= 2 && c == 1 ? 3 : c;
                    const std::uint16_t v = channel16(x, y, source);
                    // For sixteen-bit grey with alpha, the alpha of x = 3 lies at (3 * 2 + 1) * 2
                    // = 14. PNG stores the high byte first on every machine.
                    png_byte* at = &rows[y][(x * channels + c) * bytesPerSample];
                    if (bytesPerSample == 2) {
                        at[0] = static_cast<png_byte>(v >> 8);
                        at[1] = static_cast<png_byte>(v & 0xFF);
                    } else {
                        at[0] = static_cast<png_byte>(v >> 8);
                    }
                }
            }
        }
    }
    std::vector<png_bytep> pointers;
    for (Bytes& row : rows)
        pointers.push_back(row.data());
    // Takes the whole picture at once, so libpng can make the seven Adam7 passes itself when the
    // layout is interlaced.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Hostile PNG files, put together chunk by chunk (libpng's writer makes none of these)

inline void appendBigEndian32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

// One chunk: length, type, data and a right check sum.
inline Bytes pngChunk(const char* type, const Bytes& data) {
    Bytes chunk(12 + data.size());
    const auto length = static_cast<std::uint32_t>(data.size());
    for (int i = 0; i < 4; ++i)
        chunk[static_cast<std::size_t>(i)] = static_cast<unsigned char>(length >> (24 - 8 * i));
    std::memcpy(chunk.data() + 4, type, 4);
    if (!data.empty()) std::memcpy(chunk.data() + 8, data.data(), data.size());
    const auto crc =
        static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(data.size() + 4)));
    for (int i = 0; i < 4; ++i)
        chunk[8 + data.size() + static_cast<std::size_t>(i)] =
            static_cast<unsigned char>(crc >> (24 - 8 * i));
    return chunk;
}

// The signature and the header of a kWidth x kHeight picture.
inline Bytes pngStart(int colourType, int depth = 8) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    appendBigEndian32(header, kWidth);
    appendBigEndian32(header, kHeight);
    header.insert(header.end(),
                  {static_cast<unsigned char>(depth), static_cast<unsigned char>(colourType), 0, 0, 0});
    const Bytes ihdr = pngChunk("IHDR", header);
    out.insert(out.end(), ihdr.begin(), ihdr.end());
    return out;
}

inline Bytes deflated(const Bytes& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
    out.resize(size);
    return out;
}

// The known picture's rows as 8-bit RGB, each after its filter byte (none).
inline Bytes pngRgbRows() {
    Bytes raw;
    for (int y = 0; y < kHeight; ++y) {
        raw.push_back(0);
        for (int x = 0; x < kWidth; ++x) {
            for (int c = 0; c < 3; ++c)
                raw.push_back(channel8(x, y, c));
        }
    }
    return raw;
}

inline void appendChunk(Bytes& file, const char* type, const Bytes& data) {
    const Bytes chunk = pngChunk(type, data);
    file.insert(file.end(), chunk.begin(), chunk.end());
}

// Compressed picture data in data chunks of at most 8 KiB, then the end.
inline void appendDataAndEnd(Bytes& file, const Bytes& compressed) {
    for (std::size_t at = 0; at < compressed.size(); at += 8192)
        appendChunk(
            file, "IDAT",
            Bytes(compressed.begin() + static_cast<std::ptrdiff_t>(at),
                  compressed.begin() + static_cast<std::ptrdiff_t>(std::min(compressed.size(), at + 8192))));
    appendChunk(file, "IEND", {});
}

// A chunk whose length field claims `claimed` bytes, in a file that ends a few bytes into it: 56
// bytes that once made the library take and clear that much memory before finding the file short.
inline Bytes pngClaimingAChunkOf(const char* type, std::uint32_t claimed) {
    Bytes file = pngStart(PNG_COLOR_TYPE_RGB);
    appendBigEndian32(file, claimed);
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), {'k', 'e', 'y', 0, 'v', 'a', 'l', 'u', 'e', ' ', 't', 'e', 'x', 't', '!'});
    return file;
}

// The known RGB picture after ancillary chunks: text of `textBytes` bytes, and `bombs` compressed
// texts of `bombBytes` bytes each once inflated.
inline Bytes pngWithTexts(std::size_t textBytes, int bombs, std::size_t bombBytes) {
    Bytes file = pngStart(PNG_COLOR_TYPE_RGB);
    Bytes text(8 + textBytes, 'x');
    std::memcpy(text.data(), "Comment", 8);  // the keyword and its NUL
    appendChunk(file, "tEXt", text);
    Bytes bomb = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    const Bytes inflated = deflated(Bytes(bombBytes, 'z'));
    bomb.insert(bomb.end(), inflated.begin(), inflated.end());
    for (int i = 0; i < bombs; ++i)
        appendChunk(file, "zTXt", bomb);
    appendDataAndEnd(file, deflated(pngRgbRows()));
    return file;
}

// The known RGB picture whose deflate stream goes on with `extra` zero bytes after the last row.
// With lastChunkDamaged, the check sum of the last data chunk is wrong: a reader that stops after
// the last row never sees it.
inline Bytes pngWithDataAfterTheLastRow(std::size_t extra, bool lastChunkDamaged) {
    Bytes raw = pngRgbRows();
    raw.resize(raw.size() + extra, 0);
    Bytes file = pngStart(PNG_COLOR_TYPE_RGB);
    appendDataAndEnd(file, deflated(raw));
    if (lastChunkDamaged) file[file.size() - 12 - 1] ^= 0x5A;  // before IEND's 12 bytes
    return file;
}

// The known palette picture (indices 0 to kPaletteSize - 1) with a palette of `colours` colours.
inline Bytes pngWithPaletteOf(int colours) {
    Bytes file = pngStart(PNG_COLOR_TYPE_PALETTE);
    Bytes palette;
    for (int i = 0; i < colours; ++i)
        palette.insert(palette.end(), {kPalette[i % kPaletteSize][0], kPalette[i % kPaletteSize][1],
                                       kPalette[i % kPaletteSize][2]});
    appendChunk(file, "PLTE", palette);
    Bytes raw;
    for (int y = 0; y < kHeight; ++y) {
        raw.push_back(0);
        for (int x = 0; x < kWidth; ++x)
            raw.push_back(static_cast<unsigned char>(paletteIndex(x, y)));
    }
    appendDataAndEnd(file, deflated(raw));
    return file;
}

// ---------------------------------------------------------------------------------------------
// TIFF fixtures through libtiff's own writer

enum class TiffLayout { Grey8, Palette, Rgb8, Rgba8, Rgb16, TwoPages };

// Writes one complete page: the tags first, since libtiff needs the layout before it accepts
// scanlines, then the rows, then the directory that closes the page and lets another follow.
inline void writeTiffPage(TIFF* tiff, TiffLayout layout, bool decoy) {
    const bool palette = layout == TiffLayout::Palette;
    const bool grey = layout == TiffLayout::Grey8;
    const int channels = grey || palette ? 1 : layout == TiffLayout::Rgba8 ? 4 : 3;
    const int depth = layout == TiffLayout::Rgb16 ? 16 : 8;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, depth);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    // Seventy rows make four full strips and a last one of six rows.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                 grey      ? PHOTOMETRIC_MINISBLACK
                 : palette ? PHOTOMETRIC_PALETTE
                           : PHOTOMETRIC_RGB);
    if (channels == 4) {
        // Declares the fourth sample as straight alpha, matching channel16, whose colours are not
        // multiplied by it.
        const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    // An eight-bit colour map needs 256 entries per channel, so those past the five colours stay
    // black. Its values are sixteen-bit, and multiplying by 257 maps 255 to 65535 exactly.
    std::vector<std::uint16_t> red(256, 0), green(256, 0), blue(256, 0);
    if (palette) {
        for (int i = 0; i < kPaletteSize; ++i) {
            red[i] = static_cast<std::uint16_t>(kPalette[i][0] * 257);
            green[i] = static_cast<std::uint16_t>(kPalette[i][1] * 257);
            blue[i] = static_cast<std::uint16_t>(kPalette[i][2] * 257);
        }
        TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    const int bytesPerSample = depth / 8;
    Bytes row(static_cast<std::size_t>(kWidth * channels * bytesPerSample));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            for (int c = 0; c < channels; ++c) {
                std::uint16_t v = channel16(x, y, c);
                // The complement changes every sample: 17 at the origin becomes 65518, stored as
                // 255 instead of 0. A reader that picks the wrong page therefore cannot match.
                if (decoy) v = static_cast<std::uint16_t>(~v);
                if (palette) {
                    row[x] = static_cast<unsigned char>(paletteIndex(x, y));
                } else if (bytesPerSample == 2) {
                    std::memcpy(&row[(x * channels + c) * 2], &v, 2);  // the writer's own byte order
                } else {
                    row[x * channels + c] = static_cast<unsigned char>(v >> 8);
                }
            }
        }
        TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0);
    }
    TIFFWriteDirectory(tiff);
}

// Every call writes the same file name, replacing the previous fixture in that folder; the bytes
// returned are independent of it.
inline Bytes makeTiff(TiffLayout layout, const TempFolder& folder) {
    const std::string path = folder.file("fixture.tif");
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (layout == TiffLayout::TwoPages) {
        writeTiffPage(tiff, TiffLayout::Rgb8, false);
        writeTiffPage(tiff, TiffLayout::Rgb8, true);  // a second page that must not be read
    } else {
        writeTiffPage(tiff, layout, false);
    }
    // Closing flushes the file, so it has to come before the bytes are read back.
    TIFFClose(tiff);
    return fileBytes(path);
}

// A TIFF of any layout the library writes: strips or tiles, planes together or apart, any codec,
// orientation and YCbCr subsampling. Its samples are a fixed pattern written strip by strip (or tile
// by tile) as they are stored, which is valid data for every layout; the expected picture is what the
// library's own whole-picture reading gives (tiff_codec_test.cpp).
struct TiffShape {
    std::string name;
    int width = 7;
    int height = 70;
    std::uint16_t photometric = PHOTOMETRIC_RGB;
    std::uint16_t samples = 3;
    std::uint16_t bits = 8;
    std::uint16_t compression = COMPRESSION_ADOBE_DEFLATE;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint32_t rowsPerStrip = 16;  // 0: tiled
    std::uint32_t tileWidth = 16;
    std::uint32_t tileHeight = 16;
    std::uint16_t alpha = 0;  // the extra sample's meaning, 0 for none
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    std::uint16_t subsampling = 0;  // YCbCr horizontal * 16 + vertical (0x22), 0 for none
    bool flat = false;              // every sample 128: a few KB for any size, as a bomb
};

inline Bytes makeTiffOf(const TiffShape& shape, const TempFolder& folder) {
    const std::string path = folder.file("shape.tif");
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, shape.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, shape.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, shape.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, shape.samples);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, shape.planar);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, shape.compression);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, shape.photometric);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, shape.orientation);
    if (shape.alpha != 0) {
        const std::uint16_t extra[] = {shape.alpha};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (shape.subsampling != 0)
        TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, shape.subsampling >> 4, shape.subsampling & 15);
    if (shape.compression == COMPRESSION_JPEG && shape.photometric == PHOTOMETRIC_YCBCR)
        TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);  // RGB handed in, YCbCr stored
    if (shape.photometric == PHOTOMETRIC_PALETTE) {
        const std::size_t colours = std::size_t{1} << shape.bits;
        std::vector<std::uint16_t> red(colours), green(colours), blue(colours);
        for (std::size_t i = 0; i < colours; ++i) {
            red[i] = static_cast<std::uint16_t>(i * 7919 * 31);
            green[i] = static_cast<std::uint16_t>(i * 104729);
            blue[i] = static_cast<std::uint16_t>(65535 - i * 257);
        }
        TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    std::uint32_t state = 12345;
    const auto fill = [&](Bytes& block) {
        if (shape.flat) {
            std::fill(block.begin(), block.end(), static_cast<unsigned char>(128));
            return;
        }
        for (unsigned char& b : block) {
            state = state * 1103515245u + 12345u;
            // Smooth enough for the lossy codecs to keep, varied enough to show any misplaced byte.
            b = static_cast<unsigned char>((state >> 16) & 0x3F) +
                static_cast<unsigned char>(&b - block.data()) % 190;
        }
    };
    if (shape.rowsPerStrip == 0) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, shape.tileWidth);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, shape.tileHeight);
        Bytes block(static_cast<std::size_t>(TIFFTileSize(tiff)));
        for (std::uint32_t t = 0; t < TIFFNumberOfTiles(tiff); ++t) {
            fill(block);
            TIFFWriteEncodedTile(tiff, t, block.data(), static_cast<tmsize_t>(block.size()));
        }
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, shape.rowsPerStrip);
        const auto height = static_cast<std::uint32_t>(shape.height);
        const std::uint32_t stripsAPlane = (height + shape.rowsPerStrip - 1) / shape.rowsPerStrip;
        for (std::uint32_t strip = 0; strip < TIFFNumberOfStrips(tiff); ++strip) {
            const std::uint32_t top = strip % stripsAPlane * shape.rowsPerStrip;
            const std::uint32_t rows = std::min(shape.rowsPerStrip, height - top);
            Bytes block(static_cast<std::size_t>(TIFFVStripSize(tiff, rows)));
            fill(block);
            TIFFWriteEncodedStrip(tiff, strip, block.data(), static_cast<tmsize_t>(block.size()));
        }
    }
    TIFFWriteDirectory(tiff);
    TIFFClose(tiff);
    return fileBytes(path);
}

// The entry of a tag in the first directory of a little-endian classic file, as libtiff writes one
// here; 0 where there is none.
inline std::size_t tiffEntryOf(const Bytes& tiff, std::uint16_t tag) {
    const std::size_t directory =
        tiff[4] | tiff[5] << 8 | tiff[6] << 16 | static_cast<std::size_t>(tiff[7]) << 24;
    const std::size_t entries = tiff[directory] | tiff[directory + 1] << 8;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t at = directory + 2 + i * 12;
        if ((tiff[at] | tiff[at + 1] << 8) == tag) return at;
    }
    return 0;
}

// The palette fixture with its colour map's tag made one the reader does not know: no colours.
inline Bytes tiffPaletteWithoutColourMap(const TempFolder& folder) {
    Bytes tiff = makeTiff(TiffLayout::Palette, folder);
    tiff[tiffEntryOf(tiff, TIFFTAG_COLORMAP)] = 0x41;
    return tiff;
}

// ---------------------------------------------------------------------------------------------
// WebP fixtures, lossless so that the pixels are known exactly

inline Bytes makeWebp(bool alpha) {
    Bytes rgba(static_cast<std::size_t>(kWidth * kHeight * 4));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            for (int c = 0; c < 4; ++c)
                rgba[(y * kWidth + x) * 4 + c] = channel8(x, y, c);
            // Without alpha the picture is still passed as RGBA, but fully opaque.
            if (!alpha) rgba[(y * kWidth + x) * 4 + 3] = 255;
        }
    }
    std::uint8_t* encoded = nullptr;
    const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), kWidth, kHeight, kWidth * 4, &encoded);
    Bytes out(encoded, encoded + size);
    // The encoder allocated this buffer, so it is released with the library's own function once
    // copied.
    WebPFree(encoded);
    return out;
}

}  // namespace gr::codec_test
