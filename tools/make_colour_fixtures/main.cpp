// Writes the colour-management test fixtures (tests/engine/fixtures/colour/): one small picture of
// sixteen flat 8 x 8 blocks, in a wide-gamut RGB space of our own making (Adobe RGB's primaries, D65
// white, gamma 2.2, built with LittleCMS), as TIFF, PNG, lossless WebP and JPEG (quality 100, no
// chroma subsampling), each with the profile embedded the way its format carries one.
//
// The expected sRGB values are computed once, by LittleCMS's own tool, and kept beside them:
//   make_colour_fixtures tests/engine/fixtures/colour
//   tificc tests/engine/fixtures/colour/wide-gamut.tif tests/engine/fixtures/colour/wide-gamut-srgb.tif
// (tificc's defaults: the embedded profile in, sRGB out, perceptual intent.)

// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <lcms2.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Builds one block of RGB samples and one ICC profile in memory and hands the same two to every
// writer, so the fixtures differ only in their container and coding. The PNG, WebP and JPEG
// functions return finished file contents for save() to write, while the TIFF function writes to
// its path itself. The libraries hand out buffers and handles of their own; each function copies
// what it returns before freeing them.
constexpr int kSide = 32;
// 32 / 8 gives 4 blocks a row and 16 in all, exactly the entries of kColours; a change to either
// size must keep that match or the lookup runs past the table. Eight pixels is also the side of a
// JPEG block, so without chroma subsampling each JPEG block holds a single colour.
constexpr int kBlock = 8;
// Red, green, blue of each block: primaries and secondaries at full and half strength, greys, and
// photo-like colours (skin, sky, foliage).
constexpr unsigned char kColours[16][3] = {{255, 0, 0},     {0, 255, 0},   {0, 0, 255},     {255, 255, 0},
                                           {0, 255, 255},   {255, 0, 255}, {255, 255, 255}, {0, 0, 0},
                                           {128, 128, 128}, {64, 64, 64},  {200, 150, 120}, {90, 150, 220},
                                           {60, 120, 40},   {128, 0, 0},   {0, 128, 64},    {230, 200, 40}};

// Rows from the top, three bytes a pixel, no padding. Pixel x = 10, y = 17 lies in block row 2,
// column 1, so it takes entry 2 * 4 + 1 = 9, {64, 64, 64}, at byte (17 * 32 + 10) * 3 = 1662.
Bytes pixels() {
    Bytes rgb(kSide * kSide * 3);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[(y * kSide + x) * 3 + c] = kColours[(y / kBlock) * (kSide / kBlock) + x / kBlock][c];
    return rgb;
}

Bytes wideGamutProfile() {
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    // One curve serves all three channels, so it is freed once, at the end.
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", "Wide-gamut test space");
    // The profile stores its own copy of the text, so the description can be freed straight away.
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
    cmsMLUfree(description);
    cmsUInt32Number size = 0;
    // The first call, without a buffer, only reports the size needed; the second fills the buffer.
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    cmsFreeToneCurve(gamma);
    return bytes;
}

// The temporary stream closes at the end of the statement, which flushes the file. A file already
// there is replaced.
void save(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The fields describe the layout and must be set before the first row is written. One strip holds
// all 32 rows.
void writeTiff(const fs::path& path, const Bytes& rgb, const Bytes& profile) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kSide);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kSide);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kSide);
    // The tag takes a count and then a pointer through variable arguments, so the count needs the
    // cast to the exact 32-bit type.
    TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(profile.size()), profile.data());
    for (int y = 0; y < kSide; ++y)
        TIFFWriteScanline(tiff, const_cast<unsigned char*>(rgb.data() + y * kSide * 3),
                          static_cast<std::uint32_t>(y), 0);
    // Closing also writes the directory with the tags; without it the file is incomplete.
    TIFFClose(tiff);
}

// libpng calls this with one piece of the file after another; the io pointer is the vector that
// png() registered.
void appendPng(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

Bytes png(const Bytes& rgb, const Bytes& profile) {
    Bytes out;
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(writer);
    png_set_write_fn(writer, &out, appendPng, nullptr);
    png_set_IHDR(writer, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Set before png_write_info, since the profile's chunk has to come before the picture data.
    png_set_iCCP(writer, info, "Wide-gamut test space", PNG_COMPRESSION_TYPE_BASE, profile.data(),
                 static_cast<png_uint_32>(profile.size()));
    png_write_info(writer, info);
    for (int y = 0; y < kSide; ++y)
        png_write_row(writer, const_cast<png_bytep>(rgb.data() + y * kSide * 3));
    png_write_end(writer, nullptr);
    png_destroy_write_struct(&writer, &info);
    return out;
}

// The plain encoder has no place for a profile, so its output is wrapped again by the mux, which
// adds the ICCP chunk. The 1 passed to both set calls makes the mux copy its input.
Bytes webp(const Bytes& rgb, const Bytes& profile) {
    std::uint8_t* encoded = nullptr;
    const std::size_t size = WebPEncodeLosslessRGB(rgb.data(), kSide, kSide, kSide * 3, &encoded);
    WebPMux* mux = WebPMuxNew();
    const WebPData image{encoded, size};
    WebPMuxSetImage(mux, &image, 1);
    const WebPData icc{profile.data(), profile.size()};
    WebPMuxSetChunk(mux, "ICCP", &icc, 1);
    WebPData assembled{};
    WebPMuxAssemble(mux, &assembled);
    // Copied out first, because the next call frees the assembled data.
    Bytes out(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
    WebPFree(encoded);
    return out;
}

Bytes jpeg(const Bytes& rgb, const Bytes& profile) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = kSide;
    info.image_height = kSide;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set before; they also choose the
    // sampling factors, so the loop that sets those to 1 must come after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    for (int c = 0; c < 3; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    // Only allowed between starting the compression and writing the first row.
    jpeg_write_icc_profile(&info, profile.data(), static_cast<unsigned int>(profile.size()));
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + info.next_scanline * kSide * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Writes out the last data and sets buffer and size to their final values, so the copy is
    // taken only after this. The library allocated the buffer with malloc and leaves freeing it to
    // the caller.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

}  // namespace

// Existing fixtures in the folder are overwritten. The expected sRGB picture is not made here, so
// after a change to the colours or the profile it has to be computed again.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_colour_fixtures FOLDER\n");
        return 2;
    }
    const fs::path folder = argv[1];
    fs::create_directories(folder);
    const Bytes rgb = pixels();
    const Bytes profile = wideGamutProfile();
    save(folder / "wide-gamut.icc", profile);
    writeTiff(folder / "wide-gamut.tif", rgb, profile);
    save(folder / "wide-gamut.png", png(rgb, profile));
    save(folder / "wide-gamut.webp", webp(rgb, profile));
    save(folder / "wide-gamut.jpg", jpeg(rgb, profile));
    return 0;
}
