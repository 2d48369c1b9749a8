// graphitorium-cli: the image engine without windows. The first argument that is not one of the
// program's own options names a command from the command table (cli_program.cpp); the command parses the
// rest. Failures are reported here, once, with the exit status the kind of failure calls for.

#include <algorithm>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <string_view>

#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "cli/cli_help.h"
#include "engine/codecs/picture_file.h"
#include "graphitorium/version.h"

namespace gr::cli {
namespace {

int run(int argc, char** argv) {
    const Arguments all(argv + std::min(argc, 1), argv + argc);
    std::size_t first = 0;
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
        std::cerr << help::terminalText(programHelp());
        return kExitUsage;
    }
    const std::string_view name = all[first];
    if (name == "--version") {
        std::cout << kProgramName << " " << GR_VERSION << '\n';
        return kExitSuccess;
    }
    if (isHelpOption(name) || name == "help") {
        std::cout << help::terminalText(programHelp());
        return kExitSuccess;
    }
    const Command* command = findCommand(name);
    if (command == nullptr) {
        printError("unknown command \"" + std::string(name) + "\"");
        std::cerr << "Try '" << kProgramName << " --help' for the list of commands.\n";
        return kExitUsage;
    }
    const Arguments arguments(all.begin() + static_cast<std::ptrdiff_t>(first) + 1, all.end());
    // --version after a command, as before it; a help option before it leaves the command its help.
    for (const std::string& argument : arguments) {
        if (argument == "--" || isHelpOption(argument)) break;
        if (argument == "--version") {
            std::cout << kProgramName << " " << GR_VERSION << '\n';
            return kExitSuccess;
        }
    }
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
