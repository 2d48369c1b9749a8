// graphitorium-cli: the image engine without windows. The first argument names a command from the
// table below; the command parses the rest. Failures are reported here, once, with the exit status
// the kind of failure calls for.

#include <algorithm>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <string_view>

#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "engine/codecs/picture_file.h"
#include "engine/core/parallel.h"
#include "graphitorium/version.h"

namespace gr::cli {
namespace {

constexpr int kMaxThreads = 256;

struct Command {
    std::string_view name;
    std::string_view summary;
    int (*run)(const Arguments& arguments);
};

// New commands: a cli_<name>.cpp with its run function declared in cli_commands.h, and a row here.
constexpr Command kCommands[] = {
    {"filter", "apply image operations (blur, sharpen, tone, median, resize, rotate, texture) to a picture",
     runFilter},
    {"draw", "turn photos into finished drawings (pencil, ink, paintings) with texture and frame", runDraw},
    {"resources", "export the built-in textures, hatching, ink tiles and frame pictures as files",
     runResources},
};

void printHelp(std::ostream& out) {
    out << "Usage: " << kProgramName << " COMMAND [ARGUMENTS...]\n"
        << "\n"
        << "Turns photographs into drawings with the Graphitorium image engine, without windows.\n"
        << "\n"
        << "Options (before the command):\n"
        << "  --threads N     threads the image engine works with (1.." << kMaxThreads
        << "; default: the number of cores)\n"
        << "  --max-pixels N  open pictures of up to N pixels (default " << kDefaultMaxPicturePixels
        << "); larger ones are refused\n"
        << "                  before any memory is taken for them\n"
        << "  --version    print the version and stop\n"
        << "\n"
        << "Commands:\n";
    for (const Command& command : kCommands) {
        out << "  " << command.name << std::string(12 - std::min<std::size_t>(command.name.size(), 10), ' ')
            << command.summary << '\n';
    }
    out << "\n"
        << "'" << kProgramName << " COMMAND --help' explains a command.\n"
        << "Exit status: 0 done, 1 a file could not be read or written (or the work failed), 2 wrong "
           "arguments.\n";
}

// The options that stand before the command name; returns the index of the command name.
int parseGlobalOptions(int argc, char** argv) {
    int i = 1;
    while (i < argc) {
        std::string_view argument = argv[i];
        std::string value;
        std::string_view name;
        for (std::string_view option : {"--threads", "--max-pixels"}) {
            if (argument == option) {
                if (i + 1 >= argc) throw UsageError("option " + std::string(option) + " needs a value");
                value = argv[i + 1];
                i += 2;
                name = option;
            } else if (argument.size() > option.size() && argument.rfind(option, 0) == 0 &&
                       argument[option.size()] == '=') {
                value = argument.substr(option.size() + 1);
                ++i;
                name = option;
            }
            if (!name.empty()) break;
        }
        if (name.empty()) break;
        if (name == "--threads") {
            setEngineThreads(parseInteger(value, 1, kMaxThreads, "--threads"));
        } else {
            setMaxPicturePixels(parseMaxPixels(value));
        }
    }
    return i;
}

const Command* findCommand(std::string_view name) {
    for (const Command& command : kCommands) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

int run(int argc, char** argv) {
    int first = 1;
    try {
        first = parseGlobalOptions(argc, argv);
    } catch (const UsageError& error) {
        printError(error.what());
        std::cerr << "Try '" << kProgramName << " --help' for more information.\n";
        return kExitUsage;
    }
    if (first >= argc) {
        printError("no command given");
        printHelp(std::cerr);
        return kExitUsage;
    }
    const std::string_view name = argv[first];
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
    const Arguments arguments(argv + first + 1, argv + argc);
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
