// Files made to cost, read as the command line reads them: a TIFF of 9000 x 9000 pixels in one flat
// Deflate strip (a few hundred KB that once took 51 s), a PNG of 64 x 48 pixels whose data go on with
// 4 GB of zeros after the last row (4 MB that once took 9.5 s), and a PNG of 56 bytes whose text chunk
// claims 2 GB (once 2 GB of memory taken and cleared). Each is read (or refused) in milliseconds now.

#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/codecs/picture_file.h"
#include "engine/core/bitmap.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The TIFF is written through libtiff to a temporary file, read back whole and removed, so the
// caller gets only bytes in memory. The process id in the name keeps two benchmark processes
// running at once from writing over each other's file.
Bytes flatTiffStrip(int side) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("gr-bench-" + std::to_string(::getpid()) + ".tif"))
            .string();
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, side);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, side);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    // As many rows per strip as the picture has puts everything in one strip: at side 9000 it
    // unpacks to 9000 x 9000 x 3 = 243,000,000 bytes.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, side);
    const Bytes row(static_cast<std::size_t>(side) * 3, 200);
    for (int y = 0; y < side; ++y)
        TIFFWriteScanline(tiff, const_cast<unsigned char*>(row.data()), static_cast<std::uint32_t>(y), 0);
    // Closing writes out the pending strip and the directory, so it has to come before the file is
    // read back.
    TIFFClose(tiff);
    std::ifstream in(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
}

// Appends a PNG chunk: big-endian length, four-letter type, data, CRC. The length written is
// claimed, whatever data.size() is, so a caller wanting a well-formed chunk passes the data's own
// size.
void appendChunk(Bytes& file, const char* type, const Bytes& data, std::uint32_t claimed) {
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(static_cast<unsigned char>(claimed >> shift));
    // Taken after the length field, because a PNG chunk's CRC covers the type and the data but not
    // the length.
    const std::size_t start = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    const auto crc =
        static_cast<std::uint32_t>(crc32(0, file.data() + start, static_cast<uInt>(file.size() - start)));
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(static_cast<unsigned char>(crc >> shift));
}

// Signature and IHDR, 8 + 25 = 33 bytes; the callers append the chunks that follow.
Bytes pngStart(int width, int height) {
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    for (const int v : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(static_cast<unsigned char>(v >> shift));
    }
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
    appendChunk(file, "IHDR", header, static_cast<std::uint32_t>(header.size()));
    return file;
}

// 64 x 48 grey rows, then 4 GB of zeros in the same deflate stream.
Bytes pngWithDataAfterTheLastRow() {
    Bytes file = pngStart(64, 48);
    z_stream stream{};
    deflateInit(&stream, 9);
    // Output space is never renewed between the deflate calls, so the whole stream must fit here.
    // Deflate shrinks zeros about 1000 to 1, which brings 4 GB to some 4 MB of these 8.
    Bytes out(std::size_t{8} << 20);
    // A row is one filter byte and 64 x 3 samples, 193 bytes, so the picture proper takes 48 x 193
    // = 9264 bytes.
    Bytes rows(static_cast<std::size_t>(48) * (1 + 64 * 3), 128);
    for (std::size_t y = 0; y < 48; ++y)
        rows[y * (1 + 64 * 3)] = 0;  // no filter
    const Bytes zeros(std::size_t{1} << 24, 0);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    stream.next_in = rows.data();
    stream.avail_in = static_cast<uInt>(rows.size());
    deflate(&stream, Z_NO_FLUSH);
    // The same 16 MB buffer goes in 256 times, 4 GB in all. Only the last call finishes the
    // stream, so rows and zeros stay in one.
    for (int i = 0; i < 256; ++i) {
        stream.next_in = const_cast<unsigned char*>(zeros.data());
        stream.avail_in = static_cast<uInt>(zeros.size());
        deflate(&stream, i == 255 ? Z_FINISH : Z_NO_FLUSH);
    }
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    // Cut into IDAT chunks of 64 KB, the last one shorter; a PNG reader joins consecutive IDAT
    // data into one stream.
    for (std::size_t at = 0; at < out.size(); at += 1 << 16) {
        const Bytes part(out.begin() + static_cast<std::ptrdiff_t>(at),
                         out.begin() + static_cast<std::ptrdiff_t>(std::min(out.size(), at + (1 << 16))));
        appendChunk(file, "IDAT", part, static_cast<std::uint32_t>(part.size()));
    }
    appendChunk(file, "IEND", {}, 0);
    return file;
}

// The length field says 2,147,483,632, yet only the type and 15 bytes of text follow before the
// file ends, without a CRC: 33 + 4 + 19 = 56 bytes.
Bytes pngClaimingATextOf2Gb() {
    Bytes file = pngStart(64, 48);
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(static_cast<unsigned char>(0x7FFFFFF0u >> shift));
    file.insert(file.end(), {'t', 'E', 'X', 't', 'k', 'e', 'y', 0, 'v', 'a', 'l', 'u', 'e', ' ', 't', 'e',
                             'x', 't', '!'});
    return file;
}

// The bytes are built before the loop, so only decoding is timed. A refusal by PictureFileError
// counts as a normal iteration; another exception would leave the benchmark.
void readOrRefuse(benchmark::State& state, const Bytes& bytes, const char* name) {
    for (auto _ : state) {
        try {
            gr::Bitmap picture = gr::decodePicture(bytes, name);
            benchmark::DoNotOptimize(picture.data());
        } catch (const gr::PictureFileError&) {
        }
    }
    state.counters["file_KB"] = static_cast<double>(bytes.size()) / 1e3;
}

void BM_HostileTiffOneFlatStrip9000(benchmark::State& state) {
    readOrRefuse(state, flatTiffStrip(9000), "strip.tif");
}
BENCHMARK(BM_HostileTiffOneFlatStrip9000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HostilePngDataAfterTheLastRow(benchmark::State& state) {
    readOrRefuse(state, pngWithDataAfterTheLastRow(), "trailing.png");
}
BENCHMARK(BM_HostilePngDataAfterTheLastRow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HostilePngTextClaiming2Gb(benchmark::State& state) {
    readOrRefuse(state, pngClaimingATextOf2Gb(), "text.png");
}
BENCHMARK(BM_HostilePngTextClaiming2Gb)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
