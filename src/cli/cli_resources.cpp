// resources export DIR: writes the pictures the program carries (paper textures, pencil hatching
// strip, ink tiles, realistic frames) as the files they are built from, byte for byte.

#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "engine/codecs/picture_file.h"
#include "engine/resources/builtin_resources.h"

namespace gr::cli {
namespace {

namespace fs = std::filesystem;

constexpr char kHelp[] = R"(Usage: graphitorium-cli resources export DIR [--overwrite]

Writes the drawing pictures built into the program into DIR (created if
missing), as the files they are built from:
  texture1.bmp .. texture10.bmp   paper textures, 256 x 256
  hatching.bmp                    pencil hatching strip, 512 x 166
  ink0.bmp .. ink8.bmp            ink hatching tiles, 100 x 200, darkest first
  frame1.jpg .. frame5.jpg        realistic frames, 1500 x 1125, each with a
                                  white opening
A file that exists already is left alone and reported, unless --overwrite is
given. A picture of your own made like these can be given to 'graphitorium-cli
draw --frame-picture'.

Exit status: 0 done, 1 a file could not be written, 2 wrong arguments.
)";

// Builds 25 names in a fixed order, which is also the order of writing. Each must be a name
// findBuiltinResource() knows: runResources() stops before writing if one yields no data.
std::vector<std::string> exportedNames() {
    std::vector<std::string> names;
    for (int i = 1; i <= 10; ++i)
        names.push_back("texture" + std::to_string(i) + ".bmp");
    names.push_back("hatching.bmp");
    for (int i = 0; i <= 8; ++i)
        names.push_back("ink" + std::to_string(i) + ".bmp");
    for (int i = 1; i <= 5; ++i)
        names.push_back("frame" + std::to_string(i) + ".jpg");
    return names;
}

}  // namespace

int runResources(const Arguments& arguments) {
    std::vector<std::string> positional;
    bool overwrite = false;
    // Set by "--": from then on each argument is positional, even one with a leading dash. "export
    // -- -out" therefore writes into a directory named "-out".
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!optionsEnded && isHelpOption(argument)) {
            std::cout << kHelp;
            return kExitSuccess;
        }
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument == "--overwrite") {
            overwrite = true;
        } else if (!optionsEnded && takeGlobalOption(arguments, i)) {
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            throw UsageError("unknown option \"" + argument + "\"");
        } else {
            positional.push_back(argument);
        }
    }
    // The subcommand is checked before the number of arguments, so a misspelt subcommand is named
    // in the message even when DIR is missing too.
    if (positional.empty() || positional[0] != "export") {
        throw UsageError(positional.empty() ? "resources needs a subcommand: export DIR"
                                            : "unknown subcommand \"" + positional[0] + "\" (export DIR)");
    }
    // An empty DIR is refused as well: joined with a file name it would give a bare relative name,
    // and the pictures would land in the current directory.
    if (positional.size() != 2 || positional[1].empty()) throw UsageError("resources export needs one DIR");
    const fs::path directory = positional[1];

    // Every file is looked up before anything is written, so a build without them writes nothing.
    const std::vector<std::string> names = exportedNames();
    for (const std::string& name : names) {
        if (findBuiltinResource(name).empty()) {
            throw std::runtime_error("built-in picture \"" + name + "\" is missing from this program");
        }
    }
    // The error code is tested, not the return value, because create_directories() also returns
    // false when the directory is there already, which is no failure here.
    std::error_code error;
    fs::create_directories(directory, error);
    if (error) {
        throw std::runtime_error(
            aboutFile(directory.string(), "cannot create the directory (" + error.message() + ")"));
    }
    for (const std::string& name : names) {
        const fs::path target = directory / name;
        // With --overwrite the existence check is not made at all. Without it, a check that itself
        // fails counts as "does not exist", so the write is attempted.
        if (!overwrite && fs::exists(target, error)) {
            // Skipping is only reported. The loop goes on and the exit status stays that of
            // success, so a second run over a full directory prints 25 notes and changes nothing.
            printError(aboutFile(target.string(), "exists; skipped (--overwrite replaces it)"));
            continue;
        }
        // An exception from here ends the export. Files written by earlier rounds are not removed,
        // and a later run without --overwrite skips them and goes on with the rest.
        writeFileAtomically(target.string(), findBuiltinResource(name));
    }
    return kExitSuccess;
}

}  // namespace gr::cli
