#include "cli/cli_common.h"

#include <charconv>
#include <iostream>

namespace gr::cli {

int parseInteger(std::string_view text, int minimum, int maximum, const std::string& what) {
    int value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (!text.empty() && text.front() == '+') {  // from_chars takes no plus sign, and "+-1" is no number
        ++begin;
        if (begin != end && *begin == '-') begin = end;
    }
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (text.empty() || begin == end || error == std::errc::invalid_argument || stop != end) {
        throw UsageError(what + " \"" + std::string(text) + "\" is not a whole number");
    }
    if (error == std::errc::result_out_of_range || value < minimum || value > maximum) {
        throw UsageError(what + " " + std::string(text) + " is outside " + std::to_string(minimum) + ".." +
                         std::to_string(maximum));
    }
    return value;
}

std::vector<std::string> splitFields(std::string_view text, char separator) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        fields.emplace_back(
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return fields;
        start = at + 1;
    }
}

bool isHelpOption(std::string_view argument) {
    return argument == "--help" || argument == "-h";
}

void printError(const std::string& message) {
    std::cerr << kProgramName << ": " << message << '\n';
}

}  // namespace gr::cli
