#pragma once
// The help of graphitorium-cli as data, written once: the --help texts (80 columns), the manual page
// and the shell completions are all made from it, so that they cannot say different things.

#include <string>
#include <vector>

namespace gr::cli::help {

// What an option takes, for the completions.
enum class Value { None, File, Directory, Word };

// An option, an operation or a sub-command: its term as shown ("-o, --output OUTPUT"), what it does,
// and, for an option with a value, what completes it. Inner entries are a list of its own (the photo
// commands of --before).
struct Entry {
    std::string term;
    std::string text;
    Value value = Value::None;
    std::vector<std::string> choices;  // the words a Word value takes, when they are few
    std::vector<Entry> inner;
};

struct Block {
    enum class Kind { Paragraph, Heading, Entries, Verbatim };
    Kind kind = Kind::Paragraph;
    std::string text;  // Paragraph and Heading; Verbatim: its lines, kept as they are
    int indent = 0;    // Paragraph: columns it is set in by
    std::vector<Entry> entries;
    int textColumn = 28;  // Entries: where the texts start on a terminal
};

inline Block paragraph(std::string text, int indent = 0) {
    return {Block::Kind::Paragraph, std::move(text), indent, {}, 0};
}
inline Block heading(std::string text) {
    return {Block::Kind::Heading, std::move(text), 0, {}, 0};
}
inline Block entries(std::vector<Entry> list, int textColumn = 28) {
    return {Block::Kind::Entries, {}, 0, std::move(list), textColumn};
}
inline Block verbatim(std::string lines) {
    return {Block::Kind::Verbatim, std::move(lines), 0, {}, 0};
}

// One command's help, or the program's (name empty).
struct Page {
    std::string name;
    std::string summary;             // one line, for the list of commands and the manual's NAME
    std::vector<std::string> usage;  // what follows the program's name, one form a line
    std::vector<Block> blocks;
    std::vector<std::string> examples;  // what follows the program's name
    std::string exitStatus;
    // Words the arguments that are no options take besides file names, for the completions (filter's
    // operations, resources' export).
    std::vector<std::string> words;
};

// The --help text, lines of at most 80 columns.
std::string terminalText(const Page& page);

// The words of text in lines of at most width columns (UTF-8 counted by characters), the first line
// starting at column `first`, the others at `rest`.
std::string wrapped(const std::string& text, int width, int first, int rest);

// "a, b, c or d" (last: " or ", " and ").
std::string listText(const std::vector<std::string>& items, const char* last);

// The option names of a term: "-o, --output OUTPUT" gives -o and --output.
std::vector<std::string> optionNames(const std::string& term);

}  // namespace gr::cli::help
