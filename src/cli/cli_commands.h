#pragma once
// The commands of graphitorium-cli. Each lives in its own cli_<command>.cpp with its help page and is
// listed in the command table (cli_program.cpp); it receives the arguments after its name and returns
// the exit status (kExitSuccess), throwing UsageError for a wrong command line and PictureFileError (or
// any other exception) for a failure, which main reports.

#include <span>
#include <string_view>

#include "cli/cli_common.h"
#include "cli/cli_help.h"

namespace gr::cli {

// filter INPUT OUTPUT OPERATION...: engine operations applied to one picture file.
int runFilter(const Arguments& arguments);
help::Page filterHelp();

// draw INPUT... -o OUTPUT [OPTION...]: photos into finished drawings (style, then frame).
int runDraw(const Arguments& arguments);
help::Page drawHelp();

// styles: the drawing styles with their sliders' names, ranges and presets.
int runStyles(const Arguments& arguments);
help::Page stylesHelp();

// resources export DIR: the built-in drawing pictures as files.
int runResources(const Arguments& arguments);
help::Page resourcesHelp();

struct Command {
    std::string_view name;
    int (*run)(const Arguments& arguments);
    help::Page (*help)();
};

// Every command, in the order the help lists them.
std::span<const Command> commands();
const Command* findCommand(std::string_view name);

// The program's own page: what it is, its commands and the options of every command.
help::Page programHelp();

}  // namespace gr::cli
