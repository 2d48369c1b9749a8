/*
 * Turns the outcome of each photo into one line of JSON and appends it to a file or to standard
 * output. add builds the line with nameField, which escapes a name through jsonText and adds its
 * bytes in hexadecimal when isUtf8 refuses it. Both of those judge bytes by utf8Length, so the
 * extra field appears exactly when a name has lost bytes to U+FFFD. The constructor chooses the
 * descriptor, and the destructor closes it only if it was opened here.
 */
#include "cli/cli_run_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "cli/cli_draw_options.h"
#include "engine/codecs/picture_file.h"

namespace gr::cli {
namespace {

// The length of the UTF-8 sequence at text[i], 0 when none starts there (overlong forms, surrogates
// and code points past U+10FFFF are none).
std::size_t utf8Length(const std::string& text, std::size_t i) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char first = byte(i);
    std::size_t length = 0;
    unsigned lowest = 0;
    // 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 upwards would pass U+10FFFF.
    // Continuation bytes, 0x80 to 0xBF, start nothing either.
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        lowest = 0x800;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before the loop reads its missing
    // bytes.
    if (i + length > text.size()) return 0;
    // The shift leaves just the lead byte's own bits: 0x1F, 0x0F or 0x07. For E2 82 AC the code
    // grows from 0x2 to 0x82 to 0x20AC.
    unsigned code = first & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // E0 80 80 would decode to 0, below the 0x800 a three-byte form needs, and is refused as
    // overlong.
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

// The surrounding quotes are left to the caller.
std::string jsonText(const std::string& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == '"' || b == '\\') {
            out += '\\';
            out += static_cast<char>(b);
            ++i;
        } else if (b == '\n') {
            out += "\\n";
            ++i;
        } else if (b == '\t') {
            out += "\\t";
            ++i;
        } else if (b == '\r') {
            out += "\\r";
            ++i;
        } else if (b < 0x20 || b == 0x7F) {
            out += "\\u00";
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
            ++i;
        } else if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
        } else if (const std::size_t length = utf8Length(text, i); length > 0) {
            out.append(text, i, length);
            i += length;
        } else {
            // Only one byte is passed over, so text after a broken sequence survives: E2 82
            // followed by "a" gives two U+FFFD and the "a".
            out += "\xEF\xBF\xBD";  // U+FFFD
            ++i;
        }
    }
    return out;
}

bool isUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
        } else if (const std::size_t length = utf8Length(text, i); length > 0) {
            i += length;
        } else {
            return false;
        }
    }
    return true;
}

namespace {

std::string hexBytes(const std::string& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        out += kHex[b >> 4];
        out += kHex[b & 0x0F];
    }
    return out;
}

// "name":"text", and "name_hex":"..." beside it when the text is not UTF-8.
std::string nameField(const char* name, const std::string& text) {
    std::string out = "\"";
    out.append(name).append("\":\"").append(jsonText(text)).append("\"");
    if (!isUtf8(text)) out.append(",\"").append(name).append("_hex\":\"").append(hexBytes(text)).append("\"");
    return out;
}

}  // namespace

RunRecord::RunRecord(const std::string& file) : file_(file) {
    if (file == kStandardStream) {
        fd_ = STDOUT_FILENO;
        return;
    }
    // O_APPEND puts each write at the file's current end, which sharing the file between runs
    // depends on.
    fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd_ < 0)
        throw PictureFileError(file + ": cannot open the report (" + std::generic_category().message(errno) +
                               ")");
    owned_ = true;
}

RunRecord::~RunRecord() {
    if (owned_) ::close(fd_);
}

void RunRecord::add(const std::string& input, const std::string& output, const char* status,
                    const std::string& reason, double seconds) {
    char time[32];
    // JSON has no way to write NaN or infinity, so such a time becomes 0.000.
    std::snprintf(time, sizeof time, "%.3f", std::isfinite(seconds) ? seconds : 0.0);
    std::string line = "{";
    line.append(nameField("input", input)).append(",").append(nameField("output", output));
    // status goes in unescaped and must therefore be plain text without quotes, backslashes or
    // control characters; reason may hold anything.
    line.append(",\"status\":\"").append(status).append("\",\"reason\":\"").append(jsonText(reason));
    line.append("\",\"seconds\":").append(time).append("}\n");
    // One write, so that lines of runs sharing the file never mix; a short one is finished.
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t got = ::write(fd_, line.data() + written, line.size() - written);
        // Interrupted by a signal before any byte was written, so the same write is tried again.
        if (got < 0 && errno == EINTR) continue;
        // A write of 0 bytes sets no errno; it is reported as a full disk instead of looping
        // forever.
        if (got <= 0) {
            throw PictureFileError(file_ + ": cannot write the report (" +
                                   std::generic_category().message(got < 0 ? errno : ENOSPC) + ")");
        }
        written += static_cast<std::size_t>(got);
    }
}

}  // namespace gr::cli
