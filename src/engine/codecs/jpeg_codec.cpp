// JPEG through libjpeg-turbo: full-size decoding straight into the picture's blue-green-red rows, and
// encoding at a fixed quality with the library's defaults (baseline, exact integer DCT, its SIMD code).
//
// libjpeg reports fatal errors through error_exit, which by default calls exit(). Ours jumps back with
// longjmp instead. The C++ rules for that: the function that calls setjmp (guarded below) and every
// frame between it and the longjmp may hold only objects without destructors, so each guarded step is
// a lambda over plain libjpeg calls and pointers; everything that owns memory lives outside.

// jpeglib.h needs size_t and FILE declared before it, and jerror.h needs jpeglib.h.
#include <cstddef>
#include <cstdio>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/codecs/codec_support.h"
#include "engine/codecs/colour_profile.h"
#include "engine/codecs/picture_file.h"
#include "engine/core/arriving_picture.h"
#include "engine/core/first_touch.h"
#include "engine/core/parallel.h"

namespace gr {

namespace {

// A failure found by our own checks rather than by libjpeg.
constexpr int kOwnError = -1;
// Scans a progressive file may have; libjpeg's own tools stop at the same number.
constexpr int kMaxScans = 500;

struct JpegErrorManager {
    jpeg_error_mgr pub;  // first, so libjpeg's pointer to it is a pointer to the whole manager
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    int code;
    int values[2];        // the message's first two numbers (JERR_NO_SOI: the file's first bytes)
    FailureKind ownKind;  // with kOwnError
};

JpegErrorManager& managerOf(j_common_ptr cinfo) {
    return *reinterpret_cast<JpegErrorManager*>(cinfo->err);
}

void onFatalError(j_common_ptr cinfo) {
    JpegErrorManager& manager = managerOf(cinfo);
    manager.code = manager.pub.msg_code;
    manager.values[0] = manager.pub.msg_parm.i[0];
    manager.values[1] = manager.pub.msg_parm.i[1];
    (*manager.pub.format_message)(cinfo, manager.message);
    std::longjmp(manager.jump, 1);
}

// Warnings that mean picture data is missing or damaged. libjpeg would carry on and hand back a
// picture with grey or smeared rows; we refuse it rather than pass off a damaged photo as whole.
// (A truncated file shows up as JWRN_JPEG_EOF: the memory source inserts a fake end marker.)
bool damagesPicture(int code) {
    switch (code) {
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_ARITH_BAD_CODE:
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL:
            return true;
        default:
            // Stray bytes between segments, an unknown JFIF revision or Adobe transform, a bad
            // ICC marker, an odd progression: the pixels still decode completely.
            return false;
    }
}

void onMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;  // trace output, not a problem
    if (damagesPicture(cinfo->err->msg_code)) onFatalError(cinfo);
    cinfo->err->num_warnings++;
}

// Stops the work with a failure of our own, through the same jump as libjpeg's fatal errors.
[[noreturn]] void failWith(j_common_ptr cinfo, FailureKind kind) {
    JpegErrorManager& manager = managerOf(cinfo);
    manager.code = kOwnError;
    manager.ownKind = kind;
    std::longjmp(manager.jump, 1);
}

// A byte as two hexadecimal digits.
std::string hexByte(int value) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", value & 0xFF);
    return digits;
}

// What the progress monitor notes about the scans as libjpeg reads them.
struct ScanWatch {
    jpeg_progress_mgr pub;  // first, so libjpeg's pointer to it is a pointer to the whole watch
    int lastScan = 0;
    unsigned dcCoded = 0;  // bit c: component c had a first DC scan
    bool markerMetEarly = false;
    JDIMENSION rowsBeforeMarker = 0;  // iMCU rows decoded in that scan when it met the marker
};

// libjpeg calls this between rows of input (and of output): the one place to watch a file's scans as
// they are read.
void onProgress(j_common_ptr cinfo) {
    const auto* info = reinterpret_cast<j_decompress_ptr>(cinfo);
    auto* watch = reinterpret_cast<ScanWatch*>(info->progress);
    // Each scan of a progressive file passes over the whole picture again; thousands of (empty) scans
    // keep the decoder busy for minutes on a file of a few kilobytes.
    if (info->input_scan_number > kMaxScans) {
        failWith(cinfo, FailureKind::JpegTooManyScans);
    }
    if (info->input_scan_number != watch->lastScan) {
        watch->lastScan = info->input_scan_number;
        if (info->Ss == 0 && info->Ah == 0) {
            for (int i = 0; i < info->comps_in_scan; ++i)
                watch->dcCoded |= 1u << info->cur_comp_info[i]->component_index;
        }
    }
    // In arithmetic coding, meeting a marker inside a scan is legal: the decoder supplies zero bits
    // from there on, and no warning is given. A whole scan meets its end marker early when its last
    // rows are flat (their code is zero bits, and trailing zero bytes are left out), but a scan cut
    // off in mid-picture does too: noted here, judged once the picture is decoded. Restart markers
    // are met mid-scan by design.
    const int marker = info->unread_marker;
    const bool restart = marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7;
    if (info->arith_code && marker != 0 && !restart && !watch->markerMetEarly) {
        const JDIMENSION total = info->total_iMCU_rows;
        const JDIMENSION done = info->input_iMCU_row;
        if (done < total && total - done >= 2 && (total - done) * 8 > total) {
            watch->markerMetEarly = true;
            watch->rowsBeforeMarker = done;
        }
    }
}

// Whether the band of rows [begin, end) is one flat colour in each row, as the zero bits an
// arithmetic decoder meets past a scan's end decode to when the picture there really is flat.
bool flatRows(const Bitmap& picture, int begin, int end) {
    for (int y = std::max(begin, 0); y < std::min(end, picture.height()); ++y) {
        const std::uint8_t* row = picture.row(y);
        for (int x = 1; x < picture.width(); ++x) {
            for (int c = 0; c < 3; ++c) {
                if (std::abs(row[3 * x + c] - row[c]) > 2) return false;
            }
        }
    }
    return true;
}

void installErrorManager(JpegErrorManager& manager) {
    jpeg_std_error(&manager.pub);
    manager.pub.error_exit = onFatalError;
    manager.pub.emit_message = onMessage;
    manager.message[0] = '\0';
    manager.code = 0;
}

// Runs one step of libjpeg work; false when libjpeg gave up (the reason is in the manager).
template <class Step>
bool guarded(JpegErrorManager& manager, Step&& step) {
    if (setjmp(manager.jump) != 0) return false;
    step();
    return true;
}

class Decompressor {
  public:
    Decompressor() {
        std::memset(&info, 0, sizeof info);
        installErrorManager(errors);
        info.err = &errors.pub;
    }
    ~Decompressor() { jpeg_destroy_decompress(&info); }  // safe on a zeroed or half-made object
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    jpeg_decompress_struct info;
    JpegErrorManager errors;
    ScanWatch watch{};
};

// The fewest bits a Huffman-coded picture's data can take: every block of every component codes at
// least a DC difference (a code of one bit at the least) and, in a sequential file, an end of block
// or its last coefficient (one more). Progressive files may end the blocks of many at once, so only
// the DC bit counts for them. Arithmetic coding has no such floor.
std::uint64_t fewestDataBits(const jpeg_decompress_struct& info) {
    if (info.arith_code) return 0;
    std::uint64_t blocks = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        blocks += std::uint64_t{component.width_in_blocks} * component.height_in_blocks;
    }
    return info.progressive_mode ? blocks : 2 * blocks;
}

[[noreturn]] void failDecoding(const JpegErrorManager& errors, const std::string& name) {
    if (errors.code == kOwnError) {
        if (errors.ownKind == FailureKind::JpegTooManyScans)
            codec::fail(name, errors.ownKind, {codec::number(kMaxScans)});
        codec::fail(name, errors.ownKind);
    }
    if (errors.code == JWRN_JPEG_EOF) codec::fail(name, FailureKind::Truncated, {"JPEG"});
    if (errors.code == JERR_OUT_OF_MEMORY) codec::fail(name, FailureKind::NoMemoryToDecode, {"JPEG"});
    if (errors.code == JERR_NO_SOI)
        codec::fail(name, FailureKind::JpegNotJpeg, {hexByte(errors.values[0]), hexByte(errors.values[1])});
    // libjpeg's own words for the rest.
    codec::fail(name, FailureKind::CannotDecode, {"JPEG", errors.message});
}

// Adobe applications store CMYK (and YCCK) JPEGs with every value inverted, 255 meaning no ink, and say
// so with their APP14 marker; other writers store plain ink amounts.
void cmykRowToBgr(const JSAMPLE* cmyk, std::uint8_t* bgr, int width, bool inverted) {
    for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        // Now 255 means no ink: each channel is its own paper-coverage times black's, rounded.
        bgr[0] = static_cast<std::uint8_t>((y * k + 127) / 255);
        bgr[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
        bgr[2] = static_cast<std::uint8_t>((c * k + 127) / 255);
    }
}

// A CMYK row through the file's own profile when it has a usable one, else through the formula above.
void cmykRowToBgr(const JSAMPLE* cmyk, std::uint8_t* bgr, int width, bool inverted,
                  const CmykToSrgb* managed) {
    if (managed != nullptr) {
        managed->convertRow(cmyk, bgr, width);
        return;
    }
    cmykRowToBgr(cmyk, bgr, width, inverted);
}

}  // namespace

Bitmap decodeJpeg(std::span<const unsigned char> bytes, const std::string& nameForErrors,
                  std::int64_t maxPixels) {
    const std::string& name = nameForErrors;
    if (bytes.empty()) codec::fail(name, FailureKind::FileEmpty);

    Decompressor d;
    jpeg_decompress_struct* info = &d.info;
    const unsigned char* data = bytes.data();
    const auto size = static_cast<unsigned long>(bytes.size());
    jpeg_progress_mgr* progress = &d.watch.pub;
    JOCTET* profileData = nullptr;
    unsigned int profileLength = 0;
    JOCTET** profileOut = &profileData;
    unsigned int* profileLengthOut = &profileLength;
    const bool headerRead = guarded(d.errors, [info, data, size, progress, profileOut, profileLengthOut] {
        jpeg_create_decompress(info);
        progress->progress_monitor = onProgress;
        info->progress = progress;
        jpeg_mem_src(info, data, size);
        jpeg_save_markers(info, JPEG_APP0 + 2, 0xFFFF);  // the colour profile's segments
        jpeg_read_header(info, TRUE);
        jpeg_read_icc_profile(info, profileOut, profileLengthOut);
    });
    const std::unique_ptr<JOCTET, decltype(&std::free)> profile(profileData, &std::free);
    if (!headerRead) failDecoding(d.errors, name);

    codec::checkPictureSize(info->image_width, info->image_height, name, maxPixels);
    if (fewestDataBits(*info) > std::uint64_t{bytes.size()} * 8) {
        codec::fail(name, FailureKind::JpegFarTooSmall,
                    {codec::number(bytes.size()), codec::number(info->image_width),
                     codec::number(info->image_height)});
    }
    bool cmyk = false;
    switch (info->jpeg_color_space) {
        case JCS_GRAYSCALE:
        case JCS_YCbCr:
        case JCS_RGB:
            info->out_color_space = JCS_EXT_BGR;  // libjpeg-turbo writes our byte order directly
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            info->out_color_space = JCS_CMYK;
            cmyk = true;
            break;
        default:
            codec::fail(name, FailureKind::JpegColourLayout, {codec::number(info->num_components)});
    }
    const bool inverted = info->saw_Adobe_marker != 0;
    // A CMYK file's profile describes its inks: the colour-managed way from them to sRGB.
    const std::span<const std::uint8_t> iccProfile(profile.get(), profileLength);
    const CmykToSrgb managedCmyk(cmyk ? iccProfile : std::span<const std::uint8_t>{}, inverted);
    const CmykToSrgb* managed = managedCmyk.usable() ? &managedCmyk : nullptr;

    const int width = static_cast<int>(info->image_width);
    const int height = static_cast<int>(info->image_height);
    Bitmap picture = codec::allocatePicture(width, height, name);
    // The decoder fills the rows from the top on this thread; the pages below come in meanwhile.
    const FirstTouchFromTheEnd touch(picture);
    std::vector<JSAMPLE> cmykRow;
    if (cmyk) {
        try {
            cmykRow.resize(static_cast<std::size_t>(width) * 4);
        } catch (const std::bad_alloc&) {
            codec::fail(name, FailureKind::NoMemoryToDecode, {"JPEG"});
        }
    }

    std::uint8_t* pixels = picture.data();
    const std::size_t stride = picture.stride();
    JSAMPLE* cmykBuffer = cmykRow.data();
    if (!guarded(d.errors, [info, pixels, stride, cmykBuffer, inverted, managed] {
            jpeg_start_decompress(info);
            // A progressive file has been read whole by now. A component whose DC scan never came
            // has no brightness at all, only edges: libjpeg shows it as a grey relief.
            if (info->progressive_mode) {
                const auto* watch = reinterpret_cast<const ScanWatch*>(info->progress);
                for (int c = 0; c < info->num_components; ++c) {
                    if ((watch->dcCoded & (1u << c)) == 0) {
                        failWith(reinterpret_cast<j_common_ptr>(info), FailureKind::JpegMissingFirstScan);
                    }
                }
            }
            const int rows = static_cast<int>(info->output_height);
            const int columns = static_cast<int>(info->output_width);
            if (cmykBuffer != nullptr) {
                JSAMPROW line = cmykBuffer;
                while (static_cast<int>(info->output_scanline) < rows) {
                    const int y = static_cast<int>(info->output_scanline);
                    if (jpeg_read_scanlines(info, &line, 1) != 1) break;
                    cmykRowToBgr(cmykBuffer, pixels + static_cast<std::size_t>(y) * stride, columns, inverted,
                                 managed);
                }
            } else {
                // Several rows per call where the library can give them (it decodes in row groups).
                constexpr int kBatch = 16;
                JSAMPROW lines[kBatch];
                while (static_cast<int>(info->output_scanline) < rows) {
                    const int y = static_cast<int>(info->output_scanline);
                    const int count = std::min(kBatch, rows - y);
                    for (int i = 0; i < count; ++i)
                        lines[i] = pixels + static_cast<std::size_t>(y + i) * stride;
                    if (jpeg_read_scanlines(info, lines, static_cast<JDIMENSION>(count)) == 0) break;
                }
            }
            jpeg_finish_decompress(info);
        })) {
        failDecoding(d.errors, name);
    }
    if (info->output_scanline < info->output_height) codec::fail(name, FailureKind::Truncated, {"JPEG"});
    if (d.watch.markerMetEarly) {
        // The rows decoded just before the marker: flat where a picture's flat end ran out of bits,
        // detailed where a cut-off scan did.
        const int band = info->max_v_samp_factor * DCTSIZE;
        const int end = static_cast<int>(d.watch.rowsBeforeMarker) * band;
        if (!flatRows(picture, end - band, end)) {
            codec::fail(name, FailureKind::JpegArithmeticDataEnd);
        }
    }

    // A CMYK file's profile describes its inks; those pixels are already made RGB above.
    if (!cmyk) convertToSrgb(picture, iccProfile);

    return codec::upright(std::move(picture), jpegExifOrientation(bytes), name);
}

namespace {

// Reads the header of bytes into d, set up as decodeJpegArriving sets up its own decompressor.
bool readSegmentHeader(Decompressor& d, std::span<const unsigned char> bytes) {
    jpeg_decompress_struct* info = &d.info;
    const unsigned char* data = bytes.data();
    const auto size = static_cast<unsigned long>(bytes.size());
    jpeg_progress_mgr* progress = &d.watch.pub;
    return guarded(d.errors, [info, data, size, progress] {
        jpeg_create_decompress(info);
        progress->progress_monitor = onProgress;
        info->progress = progress;
        jpeg_mem_src(info, data, size);
        jpeg_read_header(info, TRUE);
        info->out_color_space = JCS_EXT_BGR;
    });
}

// Rows [first, end) of the picture through d, whose header is read: the rows before first skipped
// (libjpeg still decodes their coded data, which carries the DC values on, but neither transforms nor
// converts them), finish set for the segment that reads the file to its end. Tells `done` each row
// count it has reached.
template <class Done>
void decodeSegment(Decompressor& d, Bitmap& picture, int first, int end, bool finish, const std::string& name,
                   Done&& done) {
    jpeg_decompress_struct* info = &d.info;
    std::uint8_t* pixels = picture.data();
    const std::size_t stride = picture.stride();
    Done* report = &done;
    if (!guarded(d.errors, [info, pixels, stride, first, end, finish, report] {
            jpeg_start_decompress(info);
            if (first > 0) jpeg_skip_scanlines(info, static_cast<JDIMENSION>(first));
            constexpr int kBatch = 16;
            JSAMPROW lines[kBatch];
            while (static_cast<int>(info->output_scanline) < end) {
                const int y = static_cast<int>(info->output_scanline);
                const int count = std::min(kBatch, end - y);
                for (int i = 0; i < count; ++i)
                    lines[i] = pixels + static_cast<std::size_t>(y + i) * stride;
                if (jpeg_read_scanlines(info, lines, static_cast<JDIMENSION>(count)) == 0) break;
                (*report)(static_cast<int>(info->output_scanline) - first);
            }
            if (finish) jpeg_finish_decompress(info);
        })) {
        failDecoding(d.errors, name);
    }
    if (static_cast<int>(info->output_scanline) < end) codec::fail(name, FailureKind::Truncated, {"JPEG"});
}

// A baseline photo of many rows decoded in segments, one a thread: each segment's decoder goes through
// the coded data before it without transforming it, which is about two thirds of the work, so three
// segments take about three quarters of the time of one, and two of the three threads are never idle
// while the first rows arrive.
void fillJpegRowsInSegments(std::span<const unsigned char> bytes, Decompressor& d, Bitmap& picture,
                            RowsArriving& rows, const std::string& name, int segments) {
    const int height = picture.height();
    const int band = d.info.max_v_samp_factor * DCTSIZE;
    std::vector<int> bounds(static_cast<std::size_t>(segments) + 1);
    for (int k = 0; k <= segments; ++k)
        bounds[static_cast<std::size_t>(k)] = std::min(height, height * k / segments / band * band);
    bounds.back() = height;
    // Rows arrive in order: a segment's rows count once every segment above it is done.
    std::mutex mutex;
    std::vector<int> done(static_cast<std::size_t>(segments), 0);
    const auto reached = [&](int segment, int count) {
        const std::lock_guard lock(mutex);
        done[static_cast<std::size_t>(segment)] = count;
        int arrived = 0;
        for (int k = 0; k < segments; ++k) {
            arrived = bounds[static_cast<std::size_t>(k)] + done[static_cast<std::size_t>(k)];
            if (arrived < bounds[static_cast<std::size_t>(k) + 1]) break;
        }
        rows.arrived(arrived);
    };
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(segments));
    std::vector<std::thread> threads;
    for (int k = 1; k < segments; ++k) {
        threads.emplace_back([&, k] {
            const ThreadActivityMeter::Working working;
            try {
                Decompressor own;
                if (!readSegmentHeader(own, bytes)) failDecoding(own.errors, name);
                decodeSegment(own, picture, bounds[static_cast<std::size_t>(k)],
                              bounds[static_cast<std::size_t>(k) + 1], k == segments - 1, name,
                              [&](int count) { reached(k, count); });
            } catch (...) {
                failures[static_cast<std::size_t>(k)] = std::current_exception();
            }
        });
    }
    try {
        decodeSegment(d, picture, 0, bounds[1], false, name, [&](int count) { reached(0, count); });
    } catch (...) {
        failures[0] = std::current_exception();
    }
    for (std::thread& thread : threads)
        thread.join();
    // The fault nearest the top is the one a decoder going through the whole file meets first.
    for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
}

// Decodes the rows of a picture whose header d has read, telling rows how far it has got.
void fillJpegRows(std::span<const unsigned char> bytes, Decompressor& d, Bitmap& picture, RowsArriving& rows,
                  const std::string& name) {
    jpeg_decompress_struct* info = &d.info;
    const FirstTouchFromTheEnd touch(picture);
    constexpr int kSegments = 3;
    constexpr int kSegmentRows = 512;
    if (!info->progressive_mode && !info->arith_code && engineThreads() >= kSegments &&
        picture.height() >= kSegments * kSegmentRows) {
        fillJpegRowsInSegments(bytes, d, picture, rows, name, kSegments);
        return;
    }
    std::uint8_t* pixels = picture.data();
    const std::size_t stride = picture.stride();
    RowsArriving* arrived = &rows;
    if (!guarded(d.errors, [info, pixels, stride, arrived] {
            jpeg_start_decompress(info);
            if (info->progressive_mode) {
                const auto* watch = reinterpret_cast<const ScanWatch*>(info->progress);
                for (int c = 0; c < info->num_components; ++c) {
                    if ((watch->dcCoded & (1u << c)) == 0) {
                        failWith(reinterpret_cast<j_common_ptr>(info), FailureKind::JpegMissingFirstScan);
                    }
                }
            }
            const int height = static_cast<int>(info->output_height);
            constexpr int kBatch = 16;
            JSAMPROW lines[kBatch];
            while (static_cast<int>(info->output_scanline) < height) {
                const int y = static_cast<int>(info->output_scanline);
                const int count = std::min(kBatch, height - y);
                for (int i = 0; i < count; ++i)
                    lines[i] = pixels + static_cast<std::size_t>(y + i) * stride;
                if (jpeg_read_scanlines(info, lines, static_cast<JDIMENSION>(count)) == 0) break;
                arrived->arrived(static_cast<int>(info->output_scanline));
            }
            jpeg_finish_decompress(info);
        })) {
        failDecoding(d.errors, name);
    }
    if (info->output_scanline < info->output_height) codec::fail(name, FailureKind::Truncated, {"JPEG"});
    if (d.watch.markerMetEarly) {
        const int band = info->max_v_samp_factor * DCTSIZE;
        const int end = static_cast<int>(d.watch.rowsBeforeMarker) * band;
        if (!flatRows(picture, end - band, end)) {
            codec::fail(name, FailureKind::JpegArithmeticDataEnd);
        }
    }
}

}  // namespace

// The rows of a JPEG photo handed on as libjpeg decodes them, for a drawing that starts on the first
// rows while the rest are decoded. Only for a photo whose decoded rows are its final ones: no colour
// profile to apply, no EXIF turn, no CMYK; any other photo is decoded whole first, as decodeJpeg does
// it. The header is read and checked here, with decodeJpeg's messages; what is wrong with the data
// (a truncated file, a damaged scan) is the failure the rows' readers get.
ArrivingPicture decodeJpegArriving(std::span<const unsigned char> bytes, std::shared_ptr<const void> owner,
                                   const std::string& nameForErrors, std::int64_t maxPixels) {
    const std::string& name = nameForErrors;
    if (bytes.empty()) codec::fail(name, FailureKind::FileEmpty);
    const auto whole = [&] { return ArrivingPicture(decodeJpeg(bytes, name, maxPixels)); };
    if (engineThreads() <= 1 || jpegExifOrientation(bytes) != 1) return whole();

    auto d = std::make_unique<Decompressor>();
    jpeg_decompress_struct* info = &d->info;
    const unsigned char* data = bytes.data();
    const auto size = static_cast<unsigned long>(bytes.size());
    jpeg_progress_mgr* progress = &d->watch.pub;
    JOCTET* profileData = nullptr;
    unsigned int profileLength = 0;
    JOCTET** profileOut = &profileData;
    unsigned int* profileLengthOut = &profileLength;
    const bool headerRead = guarded(d->errors, [info, data, size, progress, profileOut, profileLengthOut] {
        jpeg_create_decompress(info);
        progress->progress_monitor = onProgress;
        info->progress = progress;
        jpeg_mem_src(info, data, size);
        jpeg_save_markers(info, JPEG_APP0 + 2, 0xFFFF);
        jpeg_read_header(info, TRUE);
        jpeg_read_icc_profile(info, profileOut, profileLengthOut);
    });
    const std::unique_ptr<JOCTET, decltype(&std::free)> profile(profileData, &std::free);
    if (!headerRead || profileLength != 0) return whole();
    if (info->jpeg_color_space != JCS_GRAYSCALE && info->jpeg_color_space != JCS_YCbCr &&
        info->jpeg_color_space != JCS_RGB) {
        return whole();
    }
    codec::checkPictureSize(info->image_width, info->image_height, name, maxPixels);
    if (fewestDataBits(*info) > std::uint64_t{bytes.size()} * 8) return whole();  // its message
    info->out_color_space = JCS_EXT_BGR;
    Bitmap picture = codec::allocatePicture(static_cast<int>(info->image_width),
                                            static_cast<int>(info->image_height), name);
    auto decompressor = std::shared_ptr<Decompressor>(std::move(d));
    return ArrivingPicture(std::move(picture), [decompressor, owner = std::move(owner), bytes, name](
                                                   Bitmap& rows, RowsArriving& arrived) {
        fillJpegRows(bytes, *decompressor, rows, arrived, name);
    });
}

namespace {

// Collects the encoder's output in memory that is never cleared first: only the pages the bytes reach
// are ever touched (a vector would whiten its whole estimate up front, page fault by page fault).
// libjpeg's own memory destination cannot be freed safely after an error; ours goes with the object.
struct MemoryDestination {
    jpeg_destination_mgr pub;  // first, see JpegErrorManager
    PixelMemory* out;
    std::size_t used;
};

void startDestination(j_compress_ptr cinfo) {
    auto* destination = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    destination->used = 0;
    destination->pub.next_output_byte = destination->out->data();
    destination->pub.free_in_buffer = destination->out->size();
}

boolean growDestination(j_compress_ptr cinfo) {
    auto* destination = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    PixelMemory& out = *destination->out;
    const std::size_t used = out.size();  // libjpeg asks for more only when the buffer is full
    bool grown = false;
    try {
        PixelMemory larger(used * 2, false);
        std::memcpy(larger.data(), out.data(), used);
        out.swap(larger);
        grown = true;
    } catch (const std::bad_alloc&) {
    }
    // The jump out of libjpeg happens only after the exception above is fully handled.
    if (!grown) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    destination->pub.next_output_byte = out.data() + used;
    destination->pub.free_in_buffer = out.size() - used;
    return TRUE;
}

void finishDestination(j_compress_ptr cinfo) {
    auto* destination = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    destination->used = destination->out->size() - destination->pub.free_in_buffer;
}

class Compressor {
  public:
    Compressor() {
        std::memset(&info, 0, sizeof info);
        installErrorManager(errors);
        info.err = &errors.pub;
    }
    ~Compressor() { jpeg_destroy_compress(&info); }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    jpeg_compress_struct info;
    JpegErrorManager errors;
};

}  // namespace

std::vector<unsigned char> encodeJpeg(const Bitmap& picture, int quality,
                                      std::span<const std::uint8_t> exif) {
    BitmapRows rows(picture);
    return encodeJpeg(rows, quality, exif);
}

std::vector<unsigned char> encodeJpeg(PictureRows& rows, int quality, std::span<const std::uint8_t> exif) {
    const EncodedBytes encoded = encodeJpegBytes(rows, quality, exif);
    const std::span<const unsigned char> bytes = encoded.bytes();
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

EncodedBytes encodeJpegBytes(PictureRows& rows, int quality, std::span<const std::uint8_t> exif) {
    if (rows.width() <= 0 || rows.height() <= 0)
        throw PictureFileError(FailureKind::EmptyPictureNotSaved, {}, {"JPEG"});
    if (rows.width() > kMaxJpegSide || rows.height() > kMaxJpegSide)
        throw PictureFileError(*writableSizeFailure(".jpg", rows.width(), rows.height()));

    EncodedBytes out;
    try {
        // About a third of a byte a pixel covers most photos at quality 90 without growing.
        const std::size_t pictureBytes =
            std::size_t{3} * static_cast<std::size_t>(rows.width()) * static_cast<std::size_t>(rows.height());
        out.memory = PixelMemory(std::max<std::size_t>(65536, pictureBytes / 8), false);  // touched as filled
    } catch (const std::bad_alloc&) {
        throw PictureFileError(FailureKind::NoMemoryToEncode, {}, {"JPEG"});
    }
    MemoryDestination destination{};
    destination.pub.init_destination = startDestination;
    destination.pub.empty_output_buffer = growDestination;
    destination.pub.term_destination = finishDestination;
    destination.out = &out.memory;

    Compressor c;
    jpeg_compress_struct* info = &c.info;
    jpeg_destination_mgr* dest = &destination.pub;
    PictureRows* source = &rows;
    const auto width = static_cast<JDIMENSION>(rows.width());
    const auto height = static_cast<JDIMENSION>(rows.height());
    const int clampedQuality = std::clamp(quality, kJpegQualityMinimum, kJpegQualityMaximum);
    // A block too large for its segment was never made by exifForDrawing; left out rather than cut.
    const std::uint8_t* exifData = exif.size() <= 65533 ? exif.data() : nullptr;
    const auto exifSize = static_cast<unsigned int>(exifData != nullptr ? exif.size() : 0);
    if (!guarded(c.errors, [info, dest, source, width, height, clampedQuality, exifData, exifSize] {
            jpeg_create_compress(info);
            info->dest = dest;
            info->image_width = width;
            info->image_height = height;
            info->input_components = 3;
            info->in_color_space = JCS_EXT_BGR;
            jpeg_set_defaults(info);
            jpeg_set_quality(info, clampedQuality, TRUE);
            // EXIF takes the place of the JFIF segment, first after the start of the file.
            if (exifSize > 0) info->write_JFIF_header = FALSE;
            jpeg_start_compress(info, TRUE);
            if (exifSize > 0) jpeg_write_marker(info, JPEG_APP0 + 1, exifData, exifSize);
            // One row a call: a row's pointer is good only until the next is asked for.
            while (info->next_scanline < info->image_height) {
                // libjpeg takes non-const rows but only reads them.
                JSAMPROW line = const_cast<JSAMPROW>(source->row(static_cast<int>(info->next_scanline)));
                jpeg_write_scanlines(info, &line, 1);
            }
            jpeg_finish_compress(info);
        })) {
        if (c.errors.code == JERR_OUT_OF_MEMORY)
            throw PictureFileError(FailureKind::NoMemoryToEncode, {}, {"JPEG"});
        throw PictureFileError(FailureKind::CannotEncode, {}, {"JPEG", c.errors.message});
    }
    out.size = destination.used;
    return out;
}

}  // namespace gr
