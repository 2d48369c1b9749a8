// The command table and the program's own help page.

#include <array>

#include "cli/cli_commands.h"
#include "engine/codecs/picture_limits.h"

namespace gr::cli {
namespace {

// New commands: a cli_<name>.cpp with its run and help functions declared in cli_commands.h, and a row
// here.
constexpr std::array kCommands = {
    Command{"filter", runFilter, filterHelp},
    Command{"draw", runDraw, drawHelp},
    Command{"styles", runStyles, stylesHelp},
    Command{"resources", runResources, resourcesHelp},
};

}  // namespace

// The span points into kCommands, which lives as long as the program does, so callers may keep it.
std::span<const Command> commands() {
    return kCommands;
}

// Compares names exactly, so case counts and a shortened name finds nothing. The result points
// into the table: it is nullptr for an unknown name, and otherwise must not be freed.
const Command* findCommand(std::string_view name) {
    for (const Command& command : kCommands) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

// Builds the page afresh on each call. Unlike the pages of resources and styles it sets no
// page.name, since it describes the program and not one command.
help::Page programHelp() {
    using help::Value;
    help::Page page;
    page.summary = "turn photos into drawings without windows";
    page.usage = {"[OPTION...] COMMAND [ARGUMENTS...]"};
    page.blocks.push_back(help::paragraph(
        "Turns photographs into drawings with the Graphitorium image engine, without windows."));
    page.blocks.push_back(help::heading("Commands"));
    std::vector<help::Entry> list;
    list.reserve(kCommands.size());
    // Each summary is taken from the command's own help page, so a new row in kCommands appears
    // here without further work and the two texts cannot drift apart.
    for (const Command& command : kCommands)
        list.push_back({std::string(command.name), command.help().summary, {}, {}, {}});
    page.blocks.push_back(help::entries(std::move(list), 14));
    page.blocks.push_back(help::heading("Options (before the command or anywhere among its own options)"));
    // The thread limit and the default pixel count are put in from their constants, so a changed
    // constant changes the help too. The two options that take a number are marked Value::Word;
    // the plain flags leave that field empty.
    page.blocks.push_back(help::entries({
        {"--threads N",
         "threads the image engine works with (1.." + std::to_string(kMaxThreads) +
             "; default: the processors this process may use: its CPU affinity, and a control group's CPU "
             "quota)",
         Value::Word,
         {},
         {}},
        {"--max-pixels N",
         "open pictures of up to N pixels (default " + std::to_string(kDefaultMaxPicturePixels) +
             "); larger ones are refused before any memory is taken for them",
         Value::Word,
         {},
         {}},
        {"-q, --quiet", "say only what went wrong", {}, {}, {}},
        {"-v, --verbose", "say what was done with every file", {}, {}, {}},
        {"-h, --help", "print this help (or, after a command, the command's) and stop", {}, {}, {}},
        {"--version", "print the version and stop (after a command too)", {}, {}, {}},
    }));
    page.blocks.push_back(help::paragraph("'graphitorium-cli COMMAND --help' explains a command."));
    page.blocks.push_back(help::paragraph(
        "Every command leaves an existing output file alone unless --overwrite is given: it is reported as "
        "skipped and counts as done, so a batch run again does only what is missing."));
    page.exitStatus =
        "0 done, 1 a file could not be read or written (or the work failed), 2 wrong arguments.";
    return page;
}

}  // namespace gr::cli
