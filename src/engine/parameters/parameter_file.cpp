/*
 * Turns the bytes of a parameter file into named slider presets and back, converting names between
 * Windows-1252 in the file and UTF-8 in the program. Reading goes from the whole file's bytes
 * through a line reader to blocks of five lines: a name, then TrackBar1, TrackBar2, TrackBar5 and
 * TrackBar3. A read or format error is returned inside the result, next to the blocks gathered
 * before it, and applying that result to names and presets is a separate step. Writing builds the
 * complete text first and then hands it over to be stored, reporting a file error by exception
 * instead.
 */
#include "engine/parameters/parameter_file.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "engine/codecs/picture_file.h"

namespace gr {

namespace {

// Code points of bytes 0x80..0x9F in Windows-1252; the undefined five keep their own number.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Six payload bits go into each continuation byte and the rest into the lead byte: 0x20AC becomes
// E2 82 AC. The code point is not validated here.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// ASCII and 0xA0..0xFF have the same number in both sets. The range between must go through the
// table, where the index gives the byte: 0x20AC is entry 0, so byte 0x80. U+0080 itself is not in
// the table and becomes '?', as does anything else without a byte.
char encodeWindows1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == cp) return static_cast<char>(0x80 + i);
    }
    return '?';
}

// Decodes one UTF-8 sequence at text[i]; advances i. Returns U+FFFD (never encodable) when the bytes
// are not a well-formed, shortest-form sequence, consuming one byte.
char32_t nextCodePoint(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    int length = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        // The lead's payload bits start the code point. 0xC0 and 0xC1 could only begin overlong
        // two-byte forms and leads above 0xF4 only values past 0x10FFFF, so they fall to the last
        // branch.
        ++i;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07u;
    } else {
        ++i;
        return 0xFFFD;
    }
    // Checked before any continuation byte is read, since the lead alone may promise more bytes
    // than the text holds.
    if (i + static_cast<std::size_t>(length) > text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < length; ++k) {
        const unsigned char next = byte(i + static_cast<std::size_t>(k));
        if ((next & 0xC0u) != 0x80u) {
            ++i;
            return 0xFFFD;
        }
        // E2 82 AC runs 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (next & 0x3Fu);
    }
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        // Advancing by one byte, not by the whole length, lets decoding resume at the very next
        // byte; the leftover continuation bytes are then each reported as invalid too.
        ++i;
        return 0xFFFD;
    }
    i += static_cast<std::size_t>(length);
    return cp;
}

// Splits off the next line; CR LF and LF end a line, a CR anywhere else is text. The last line of a
// file may lack its line end.
class LineReader {
  public:
    explicit LineReader(std::string_view bytes) : bytes_(bytes) {}

    bool atEnd() const { return position_ >= bytes_.size(); }
    int lineNumber() const { return line_; }

    // Returns a view into the bytes given at construction, so those must outlive it. Called at the
    // end it still works: it yields an empty line and counts it. A final line end does not produce
    // an extra empty line, because the position then already equals the size.
    std::string_view next() {
        ++line_;
        const std::size_t end = bytes_.find('\n', position_);
        std::string_view line = bytes_.substr(
            position_, end == std::string_view::npos ? std::string_view::npos : end - position_);
        position_ = end == std::string_view::npos ? bytes_.size() : end + 1;
        // Without a following LF the CR stays in the line, so a last line of "5" and CR is not
        // accepted as a number.
        if (!line.empty() && line.back() == '\r' && end != std::string_view::npos) line.remove_suffix(1);
        return line;
    }

  private:
    std::string_view bytes_;
    std::size_t position_ = 0;
    int line_ = 0;
};

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// A decimal integer that fits 32 bits, optionally signed, blanks allowed around it.
std::optional<std::int32_t> parseInteger(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    // from_chars takes a minus but no plus, so the plus is removed by hand; the check after it
    // stops "+-5" from being read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;  // "+-5"
    }
    if (text.empty()) return std::nullopt;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests are needed: the error covers missing digits and overflow, the end pointer catches
    // trailing text such as "12x".
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Appended piece by piece: operator+ chains trip a false -Wrestrict in GCC 12 at -O3. A NUL byte is
// written as \x00, the way the command line shows every other control character: the message travels
// as a C string (an exception's what()), which would end at it.
std::string quoted(std::string_view bytes) {
    std::string text(1, '"');
    for (const char c : windows1252ToUtf8(bytes)) {
        if (c == '\0') {
            text.append("\\x00");
        } else {
            text.push_back(c);
        }
    }
    text.push_back('"');
    return text;
}

void stopAt(ParameterFileContents& contents, Failure failure) {
    // The text is made before the failure is moved from.
    contents.error = describe(failure);
    contents.failure = std::move(failure);
}

}  // namespace

std::string windows1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        // Plain char may be signed; unsigned, the bytes from 0x80 up compare and index correctly.
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b < 0xA0) {
            appendUtf8(out, kHighControls[b - 0x80]);
        } else {
            appendUtf8(out, b);
        }
    }
    return out;
}

std::string utf8ToWindows1252(std::string_view text) {
    std::string out;
    // Each decoding step consumes at least one byte and yields exactly one, so the result never
    // outgrows this.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size())
        out.push_back(encodeWindows1252(nextCodePoint(text, i)));
    return out;
}

ParameterFileContents parseParameterFile(std::string_view bytes, const std::string& nameForErrors) {
    ParameterFileContents contents;
    LineReader lines(bytes);
    // The kind's values, then the line and the file's name.
    const auto fail = [&](FailureKind kind, std::vector<std::string> values) {
        // The line number is that of the last line taken, so the offending line must be read
        // before this is called.
        values.push_back(std::to_string(lines.lineNumber()));
        values.push_back(nameForErrors);
        stopAt(contents, Failure{kind, {}, std::move(values)});
    };
    while (!lines.atEnd()) {
        if (static_cast<int>(contents.blocks.size()) == kParameterFileMaxBlocks) {
            // Taken only so that the error names the first line beyond the limit.
            lines.next();
            fail(FailureKind::ParameterFileTooManyBlocks, {std::to_string(kParameterFileMaxBlocks)});
            return contents;
        }
        // The reference and the field pointers below stay valid because no further block is added
        // until this one is finished.
        ParameterFileBlock& block = contents.blocks.emplace_back();
        block.name = windows1252ToUtf8(lines.next());
        std::int32_t* const fields[4] = {&block.preset.TrackBar1, &block.preset.TrackBar2,
                                         &block.preset.TrackBar5, &block.preset.TrackBar3};
        for (std::int32_t* field : fields) {
            if (lines.atEnd()) {
                // Reading past the end yields an empty line, which is no number.
                lines.next();
                fail(FailureKind::ParameterFileEndsInBlock, {std::to_string(contents.blocks.size() - 1)});
                return contents;
            }
            const std::string_view text = lines.next();
            const std::optional<std::int32_t> value = parseInteger(text);
            if (!value) {
                fail(FailureKind::ParameterFileNotInteger, {quoted(text)});
                return contents;
            }
            *field = *value;
            // Counted only after the value is stored, so it tells how many leading fields hold
            // values from the file when parsing stops midway.
            ++block.valuesRead;
        }
    }
    return contents;
}

ParameterFileContents readParameterFile(const std::string& path) {
    std::vector<unsigned char> bytes;
    // A file that can't be read gives a result with no blocks and the failure set, so callers
    // handle it like a format error.
    try {
        bytes = readWholeFile(path, kParameterFileMaxBytes);
    } catch (const PictureFileError& error) {
        ParameterFileContents contents;
        stopAt(contents, error.failure());
        return contents;
    }
    return parseParameterFile(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                              path);
}

// Doesn't look at the error, so a partly read file still applies what came before it. Blocks
// beyond the number of presets are ignored. Values are stored without a range check.
int applyParameterFile(const ParameterFileContents& contents, std::span<std::string> styleNames,
                       StylePresets& presets) {
    if (styleNames.size() < static_cast<std::size_t>(kStyleCount)) {
        throw std::invalid_argument("applyParameterFile: the style list needs six entries");
    }
    int replaced = 0;
    for (std::size_t k = 0; k < contents.blocks.size() && k < presets.size(); ++k) {
        const ParameterFileBlock& block = contents.blocks[k];
        styleNames[k] = block.name;
        ++replaced;
        TStylePreset& preset = presets[k];
        // A block that stopped after two values replaces the name, TrackBar1 and TrackBar2 and
        // keeps the old TrackBar5 and TrackBar3. It still counts as replaced.
        if (block.valuesRead > 0) preset.TrackBar1 = block.preset.TrackBar1;
        if (block.valuesRead > 1) preset.TrackBar2 = block.preset.TrackBar2;
        if (block.valuesRead > 2) preset.TrackBar5 = block.preset.TrackBar5;
        if (block.valuesRead > 3) preset.TrackBar3 = block.preset.TrackBar3;
    }
    return replaced;
}

std::string formatParameterFile(std::span<const std::string> styleNames, const StylePresets& presets) {
    if (styleNames.size() < static_cast<std::size_t>(kParameterFileWrittenBlocks)) {
        throw std::invalid_argument("formatParameterFile: five style names are needed");
    }
    std::string text;
    const auto line = [&text](std::string_view content) {
        text.append(content);
        text.append("\r\n");
    };
    for (std::size_t k = 0; k < static_cast<std::size_t>(kParameterFileWrittenBlocks); ++k) {
        line(utf8ToWindows1252(styleNames[k]));
        const TStylePreset& preset = presets[k];
        // Must match the order in which the parser fills its fields: TrackBar5 comes before
        // TrackBar3.
        for (std::int32_t value : {preset.TrackBar1, preset.TrackBar2, preset.TrackBar5, preset.TrackBar3}) {
            line(std::to_string(value));
        }
    }
    return text;
}

void writeParameterFile(const std::string& path, std::span<const std::string> styleNames,
                        const StylePresets& presets) {
    // Formatted outside the try block and before the file is touched, so too few names throws
    // std::invalid_argument with nothing written.
    const std::string text = formatParameterFile(styleNames, presets);
    try {
        writeFileAtomically(path,
                            std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
    } catch (const PictureFileError& error) {
        throw ParameterFileError(error.failure());
    }
}

std::string withParameterFileExtension(const std::string& chosenName) {
    const std::string_view extension = kParameterFileExtension;
    // The size test keeps the subtraction from wrapping on short names. The comparison is
    // case-sensitive, so an extension in other letter case gets the standard one appended.
    if (chosenName.size() >= extension.size() &&
        chosenName.compare(chosenName.size() - extension.size(), extension.size(), extension) == 0) {
        return chosenName;
    }
    return chosenName + std::string(extension);
}

}  // namespace gr
