// graphitorium-cli: the image engine without windows. The first argument that is not one of the
// program's own options names a command from the table below; the command parses the rest. Failures are
// reported here, once, with the exit status the kind of failure calls for.

#include <algorithm>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <string_view>

#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "engine/codecs/picture_file.h"
#include "graphitorium/version.h"

namespace gr::cli {
namespace {

// One row of the command table. The help text and the lookup both read it, so a new row appears in
// both without further changes.
struct Command {
    std::string_view name;
    std::string_view summary;
    int (*run)(const Arguments& arguments);
};

// New commands: a cli_<name>.cpp with its run function declared in cli_commands.h, and a row here.
constexpr Command kCommands[] = {
    {"filter", "image operations on one picture (blur, sharpen, tone, resize, ...)", runFilter},
    {"draw", "turn photos into finished drawings (pencil, ink, paintings)", runDraw},
    {"styles", "list the drawing styles with their sliders, ranges and presets", runStyles},
    {"resources", "export the built-in textures, hatching, ink tiles and frames", runResources},
};

// Writes to the stream it is given: standard output when help was asked for, standard error when
// the command is missing, so that piped output stays free of it.
void printHelp(std::ostream& out) {
    out << "Usage: " << kProgramName << " [OPTION...] COMMAND [ARGUMENTS...]\n"
        << "\n"
        << "Turns photographs into drawings with the Graphitorium image engine, without\n"
        << "windows.\n"
        << "\n"
        << "Commands:\n";
    for (const Command& command : kCommands) {
        // Pads names to a column of 12: "filter" has 6 characters and gets 6 spaces. The cap at 10
        // leaves at least two spaces after a longer name and keeps the unsigned subtraction from
        // wrapping.
        out << "  " << command.name << std::string(12 - std::min<std::size_t>(command.name.size(), 10), ' ')
            << command.summary << '\n';
    }
    out << "\n"
        << "Options (before the command or anywhere among its own options):\n"
        << "  --threads N     threads the image engine works with (1.." << kMaxThreads << "; default: the\n"
        << "                  number of cores)\n"
        << "  --max-pixels N  open pictures of up to N pixels (default " << kDefaultMaxPicturePixels
        << "); larger\n"
        << "                  ones are refused before any memory is taken for them\n"
        << "  --help          print this help and stop\n"
        << "  --version       print the version and stop\n"
        << "\n"
        << "'" << kProgramName << " COMMAND --help' explains a command.\n"
        << "Exit status: 0 done, 1 a file could not be read or written (or the work failed),\n"
        << "2 wrong arguments.\n";
}

// Exact match only, without abbreviations; null for an unknown name, which run() turns into a
// usage error.
const Command* findCommand(std::string_view name) {
    for (const Command& command : kCommands) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

// Takes the leading global options, then handles version and help, and otherwise looks up the
// command and passes it the remaining arguments. Every way out returns an exit status: usage
// errors give kExitUsage, other failures kExitFailure.
int run(int argc, char** argv) {
    // Leaves out the program's name. With argc 0 the minimum is 0 as well, so the range is empty
    // instead of running backwards.
    const Arguments all(argv + std::min(argc, 1), argv + argc);
    std::size_t first = 0;
    // These options have a try block of their own because no command is known yet, so the hint can
    // only point to the general help.
    try {
        while (first < all.size() && takeGlobalOption(all, first))
            ++first;
    } catch (const UsageError& error) {
        printError(error.what());
        std::cerr << "Try '" << kProgramName << " --help' for more information.\n";
        return kExitUsage;
    }
    if (first >= all.size()) {
        printError("no command given");
        printHelp(std::cerr);
        return kExitUsage;
    }
    // A view into all, which is constant and lives until run() returns.
    const std::string_view name = all[first];
    // Checked after the global options, so "--threads 2 --version" works too, though a wrong value
    // for --threads is reported first.
    if (name == "--version") {
        std::cout << kProgramName << " " << GR_VERSION << '\n';
        return kExitSuccess;
    }
    if (isHelpOption(name) || name == "help") {
        printHelp(std::cout);
        return kExitSuccess;
    }
    const Command* command = findCommand(name);
    if (command == nullptr) {
        printError("unknown command \"" + std::string(name) + "\"");
        std::cerr << "Try '" << kProgramName << " --help' for the list of commands.\n";
        return kExitUsage;
    }
    // The command sees only what follows its name. Global options placed there are left for its
    // own parser, as runStyles() and runResources() do with takeGlobalOption().
    const Arguments arguments(all.begin() + static_cast<std::ptrdiff_t>(first) + 1, all.end());
    try {
        return command->run(arguments);
    } catch (const UsageError& error) {
        printError(error.what());
        std::cerr << "Try '" << kProgramName << " " << command->name << " --help' for more information.\n";
        return kExitUsage;
    } catch (const std::bad_alloc&) {
        printError("not enough memory");
        return kExitFailure;
    } catch (const PictureTooLargeError& error) {
        printError(std::string(error.what()) + kMaxPixelsHint);
        return kExitFailure;
    } catch (const std::exception& error) {
        printError(error.what());
        return kExitFailure;
    }
}

}  // namespace
}  // namespace gr::cli

int main(int argc, char** argv) {
    return gr::cli::run(argc, argv);
}
