/*
 * Turns command-line text into checked values and makes messages fit for the terminal. The number
 * parsers throw UsageError for bad syntax or a value out of range, so a caller gets either a
 * usable number or an exception. takeGlobalOption feeds option values through them, then changes
 * engine-wide settings or the two variables kept here, which engineThreadsGiven and verbosity read
 * back; those answers are final only once the arguments have been scanned. Error text passes
 * through printable on its way to standard error.
 */
#include "cli/cli_common.h"

#include <sys/stat.h>

#include <charconv>
#include <iostream>

#include "engine/codecs/picture_limits.h"
#include "engine/core/parallel.h"

namespace gr::cli {

int parseInteger(std::string_view text, int minimum, int maximum, const std::string& what) {
    int value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (!text.empty() && text.front() == '+') {  // from_chars takes no plus sign, and "+-1" is no number
        ++begin;
        // Emptying the range makes the check below reject the text; from_chars alone would read
        // "+-1" as -1.
        if (begin != end && *begin == '-') begin = end;
    }
    const auto [stop, error] = std::from_chars(begin, end, value);
    // The stop position catches trailing characters: "12x" parses as 12 but stops at the x.
    if (text.empty() || begin == end || error == std::errc::invalid_argument || stop != end) {
        throw UsageError(what + " \"" + std::string(text) + "\" is not a whole number");
    }
    // The error code has to be tested as well as the value: on overflow from_chars leaves value at
    // 0, which may lie within the limits.
    if (error == std::errc::result_out_of_range || value < minimum || value > maximum) {
        throw UsageError(what + " " + std::string(text) + " is outside " + std::to_string(minimum) + ".." +
                         std::to_string(maximum));
    }
    return value;
}

int parseSetting(std::string_view text, const SettingRange& setting, int shownFrom) {
    // A negative shownFrom means no shift. For a range 0..9 shown from 1 the offset is 1: the user
    // may give 1..10, "3" returns 2, and an error quotes the shown limits.
    const int offset = shownFrom < 0 ? 0 : shownFrom - setting.minimum;
    return parseInteger(text, setting.minimum + offset, setting.maximum + offset, setting.name) - offset;
}

// Follows the same steps as parseInteger, but in 64 bits and with fixed limits.
std::int64_t parseMaxPixels(std::string_view text) {
    std::int64_t value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (!text.empty() && text.front() == '+') ++begin;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (text.empty() || begin == end || error == std::errc::invalid_argument || stop != end) {
        throw UsageError("--max-pixels \"" + std::string(text) + "\" is not a whole number");
    }
    if (error == std::errc::result_out_of_range || value < 1 || value > kLargestMaxPicturePixels) {
        throw UsageError("--max-pixels " + std::string(text) + " is outside 1.." +
                         std::to_string(kLargestMaxPicturePixels));
    }
    return value;
}

namespace {
// Set only after a --threads value has been parsed and applied, so a rejected value leaves it
// false.
bool threadsGiven = false;
Verbosity chosenVerbosity = Verbosity::Normal;
}  // namespace

bool engineThreadsGiven() {
    return threadsGiven;
}

Verbosity verbosity() {
    return chosenVerbosity;
}

bool takeGlobalOption(const Arguments& arguments, std::size_t& i) {
    const std::string& argument = arguments[i];
    if (argument == "-q" || argument == "--quiet") {
        chosenVerbosity = Verbosity::Quiet;
        return true;
    }
    if (argument == "-v" || argument == "--verbose") {
        chosenVerbosity = Verbosity::Verbose;
        return true;
    }
    for (const std::string_view option : {"--threads", "--max-pixels"}) {
        std::string value;
        if (argument == option) {
            if (i + 1 >= arguments.size())
                throw UsageError("option " + std::string(option) + " needs a value");
            // Moving i onto the value lets the caller's next increment pass both arguments; in the
            // "=" form i stays put.
            value = arguments[++i];
        } else if (argument.size() > option.size() && argument.rfind(option, 0) == 0 &&
                   argument[option.size()] == '=') {
            // An empty value, as in "--threads=", gets this far and is refused by the number
            // parser.
            value = argument.substr(option.size() + 1);
        } else {
            continue;
        }
        if (option == "--threads") {
            setEngineThreads(parseInteger(value, 1, kMaxThreads, "--threads"));
            threadsGiven = true;
        } else {
            setMaxPicturePixels(parseMaxPixels(value));
        }
        return true;
    }
    return false;
}

std::string styleOptionName(int style) {
    for (const StyleName& s : kStyleNames) {
        if (s.style == style) return s.name;
    }
    return {};
}

std::string aboutFile(const std::string& file, const std::string& what) {
    // rfind from position 0 can match only at the start, so a file name further inside the message
    // doesn't count as a prefix.
    if (what.rfind(file + ": ", 0) == 0) return what;
    return file + ": " + what;
}

std::vector<std::string> splitFields(std::string_view text, char separator) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        // There is one more field than there are separators: empty text gives one empty field, and
        // "a," gives "a" and "".
        const std::size_t at = text.find(separator, start);
        fields.emplace_back(
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return fields;
        start = at + 1;
    }
}

std::optional<FileIdentity> fileIdentity(const std::string& path) {
    struct stat info {};
    // Any failure of stat gives no identity, including a folder that may not be searched.
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    // Inode numbers are unique only within one device, so both are needed to compare files.
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

bool isHelpOption(std::string_view argument) {
    return argument == "--help" || argument == "-h";
}

std::string printable(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    auto escapeByte = [&](unsigned char b) {
        out += "\\x";
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0x0F]);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the test for control
        // characters below 0x20.
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == '\n') {
            out += "\\n";
        } else if (b == '\t') {
            out += "\\t";
        } else if (b == '\r') {
            out += "\\r";
        } else if (b < 0x20 || b == 0x7F) {
            escapeByte(b);
        } else if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // U+0080..U+009F: terminals take some of them (CSI) as the start of a command.
            escapeByte(b);
            // Advancing i consumes the second byte of the pair, so 0xC2 0x9B becomes \xc2\x9b and
            // isn't examined again.
            escapeByte(static_cast<unsigned char>(text[++i]));
        } else {
            // Other UTF-8 text passes unchanged, and so does a backslash, so the result can't be
            // turned back into the original unambiguously.
            out.push_back(static_cast<char>(b));
        }
    }
    return out;
}

void printError(const std::string& message) {
    std::cerr << kProgramName << ": " << printable(message) << '\n';
}

}  // namespace gr::cli
