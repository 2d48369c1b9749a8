/*
 * Lays out a help Page as plain text for a terminal. terminalText appends the usage lines, the
 * blocks in order, the examples and the exit status to one string; prose and headings go through
 * wrapped, terms with their texts through putEntry, which uses wrapped for the text column. Widths
 * are counted in characters, not bytes. Nothing is kept between calls.
 */
#include "cli/cli_help.h"

#include <sstream>

#include "cli/cli_common.h"

namespace gr::cli::help {
namespace {

constexpr int kWidth = 80;
constexpr int kTermColumn = 2;
constexpr int kInnerTermColumn = 30;
constexpr int kInnerTextColumn = 42;

// Counts the bytes that do not continue a UTF-8 character (10xxxxxx): "é" has two bytes and counts
// 1. A double-width character counts 1 as well.
int columns(const std::string& text) {
    int count = 0;
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// A term and its text: the text beside the term when the term leaves room, else below it.
void putEntry(std::string& out, const std::string& term, const std::string& text, int termColumn,
              int textColumn) {
    std::string line = std::string(static_cast<std::size_t>(termColumn), ' ') + term;
    if (text.empty()) {
        out += line + '\n';
        return;
    }
    // Two blanks must separate term and text: with columns 2 and 28, a term of 24 characters still
    // shares the line (2 + 24 + 2 = 28), one of 25 does not.
    if (columns(line) + 2 > textColumn) {
        out += line + '\n';
        out += wrapped(text, kWidth, textColumn, textColumn);
        return;
    }
    line += std::string(static_cast<std::size_t>(textColumn - columns(line)), ' ');
    // wrapped counts its first indent towards the width, so it is given the full one here and the
    // indent is cut off again; the padded term stands in its place.
    out += line + wrapped(text, kWidth, textColumn, textColumn).substr(static_cast<std::size_t>(textColumn));
}

}  // namespace

std::string wrapped(const std::string& text, int width, int first, int rest) {
    std::istringstream words(text);
    std::string out;
    std::string line(static_cast<std::size_t>(first), ' ');
    int indent = first;
    bool empty = true;
    for (std::string word; words >> word;) {
        // A line's first word is taken whatever its length, so a word wider than the line
        // overflows instead of being split or leaving an empty line.
        if (!empty && columns(line) + 1 + columns(word) > width) {
            out += line + '\n';
            indent = rest;
            line = std::string(static_cast<std::size_t>(indent), ' ');
            empty = true;
        }
        line += (empty ? "" : " ") + word;
        empty = false;
    }
    out += line + '\n';
    return out;
}

std::string listText(const std::vector<std::string>& items, const char* last) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? last : ", ";
        text += items[i];
    }
    return text;
}

std::vector<std::string> optionNames(const std::string& term) {
    std::vector<std::string> names;
    std::istringstream parts(term);
    for (std::string part; parts >> part;) {
        // "-o," becomes "-o"; a lone comma becomes empty, which the size test below drops before
        // front() is read.
        if (part.back() == ',') part.pop_back();
        if (part.size() > 1 && part.front() == '-' && part != "--") names.push_back(part);
    }
    return names;
}

std::string terminalText(const Page& page) {
    std::string out;
    for (std::size_t i = 0; i < page.usage.size(); ++i)
        out += std::string(i == 0 ? "Usage: " : "   or: ") + kProgramName + " " + page.usage[i] + '\n';
    // Counts as a paragraph, so that a first paragraph gets its blank line below the usage.
    Block::Kind previous = Block::Kind::Paragraph;
    for (const Block& block : page.blocks) {
        switch (block.kind) {
            case Block::Kind::Paragraph:
                // Right under its heading, or a blank line above it.
                if (previous != Block::Kind::Heading) out += '\n';
                out += wrapped(block.text, kWidth, block.indent, block.indent);
                break;
            case Block::Kind::Heading:
                out += '\n' + wrapped(block.text + ":", kWidth, 0, 2);
                break;
            case Block::Kind::Entries:
                for (const Entry& entry : block.entries) {
                    putEntry(out, entry.term, entry.text, kTermColumn, block.textColumn);
                    for (const Entry& inner : entry.inner)
                        putEntry(out, inner.term, inner.text, kInnerTermColumn, kInnerTextColumn);
                }
                break;
            case Block::Kind::Verbatim:
                out += block.text;
                if (!block.text.empty() && block.text.back() != '\n') out += '\n';
                break;
        }
        previous = block.kind;
    }
    if (!page.examples.empty()) {
        out += "\nExamples:\n";
        for (const std::string& example : page.examples)
            out += std::string("  ") + kProgramName + " " + example + '\n';
    }
    if (!page.exitStatus.empty()) out += '\n' + wrapped("Exit status: " + page.exitStatus, kWidth, 0, 0);
    return out;
}

}  // namespace gr::cli::help
