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

// Yields 25 names: ten textures, the hatching strip, nine ink tiles (counted from 0) and five
// frames. Each name serves twice, as the key for findBuiltinResource and as the file name inside
// DIR, so it has to match the built-in picture's name exactly.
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

// The table of files below is typed by hand, while the export follows exportedNames; a picture
// added or renamed there has to be changed here as well.
help::Page resourcesHelp() {
    help::Page page;
    page.name = "resources";
    page.summary = "export the built-in textures, hatching, ink tiles and frames";
    page.usage = {"resources export DIR [--overwrite]"};
    page.blocks = {
        help::paragraph(
            "Writes the drawing pictures built into the program into DIR (created if missing), as "
            "the files they are built from:"),
        help::verbatim("  texture1.bmp .. texture10.bmp   paper textures, 256 x 256\n"
                       "  hatching.bmp                    pencil hatching strip, 512 x 166\n"
                       "  ink0.bmp .. ink8.bmp            ink hatching tiles, 100 x 200, darkest first\n"
                       "  frame1.jpg .. frame5.jpg        realistic frames, 4800 x 3600, each with a\n"
                       "                                  white opening\n"),
        help::paragraph(
            "A file that exists already is left alone and reported as skipped, unless --overwrite "
            "is given. A picture of your own made like these can be given to "
            "'graphitorium-cli draw --frame-picture'."),
        help::heading("Options"),
        help::entries({{"--overwrite", "replace files that exist already", {}, {}, {}},
                       {"-q, --quiet", "no message about the files left alone", {}, {}, {}},
                       {"-v, --verbose", "a line for every file written", {}, {}, {}}}),
    };
    page.examples = {"resources export my-resources"};
    page.exitStatus =
        "0 done (files that existed left alone), 1 a file could not be written, 2 wrong arguments.";
    page.words = {"export"};
    return page;
}

// Works in three stages: it reads all arguments, checks that every picture is present, and only
// then touches the disk. Wrong arguments leave as UsageError and other failures as exceptions too,
// so the only value returned is success.
int runResources(const Arguments& arguments) {
    std::vector<std::string> positional;
    bool overwrite = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Help is printed as soon as it is met, whatever follows it, but a wrong option standing
        // earlier has already thrown. After "--" even a help option is an ordinary argument, which
        // allows a DIR whose name starts with a dash.
        if (!optionsEnded && isHelpOption(argument)) {
            std::cout << help::terminalText(resourcesHelp());
            return kExitSuccess;
        }
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument == "--overwrite") {
            overwrite = true;
        } else if (!optionsEnded && takeGlobalOption(arguments, i)) {
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            // A lone "-" and an empty argument do not get here; they are collected as positional.
            throw UsageError("unknown option \"" + argument + "\"");
        } else {
            positional.push_back(argument);
        }
    }
    // The empty case is tested first, because positional[0] may be read only when there is one.
    if (positional.empty() || positional[0] != "export") {
        throw UsageError(positional.empty() ? "resources needs a subcommand: export DIR"
                                            : "unknown subcommand \"" + positional[0] + "\" (export DIR)");
    }
    // The count includes the word export itself, hence two.
    if (positional.size() != 2 || positional[1].empty()) throw UsageError("resources export needs one DIR");
    const fs::path directory = positional[1];

    // Every file is looked up before anything is written, so a build without them writes nothing.
    const std::vector<std::string> names = exportedNames();
    for (const std::string& name : names) {
        if (findBuiltinResource(name).empty()) {
            throw std::runtime_error("built-in picture \"" + name + "\" is missing from this program");
        }
    }
    // The error code is what counts: create_directories also returns false when the directory is
    // already there, which is fine here.
    std::error_code error;
    fs::create_directories(directory, error);
    if (error) {
        throw std::runtime_error(
            aboutFile(directory.string(), "cannot create the directory (" + error.message() + ")"));
    }
    // A failed write ends the whole export and leaves the files already written in place. Running
    // the command again without --overwrite skips those and goes on with the rest.
    for (const std::string& name : names) {
        const fs::path target = directory / name;
        // When the check itself fails, exists returns false, so the file is still tried and the
        // write below reports the trouble.
        if (!overwrite && fs::exists(target, error)) {
            if (verbosity() != Verbosity::Quiet)
                printError(aboutFile(target.string(), "exists; skipped (--overwrite replaces it)"));
            continue;
        }
        try {
            // Without --overwrite the write has to refuse an existing file itself, since the check
            // above may be out of date by now.
            writeFileAtomically(target.string(), findBuiltinResource(name),
                                overwrite ? WhenFileExists::Replace : WhenFileExists::Refuse);
        } catch (const FileExistsError&) {
            // Written meanwhile by someone else: left as it is.
            if (verbosity() != Verbosity::Quiet)
                printError(aboutFile(target.string(), "exists; skipped (--overwrite replaces it)"));
            continue;
        }
        if (verbosity() == Verbosity::Verbose) printError(aboutFile(target.string(), "written"));
    }
    // Skipped files count as success, even when all of them were skipped.
    return kExitSuccess;
}

}  // namespace gr::cli
