#pragma once
// The commands of graphitorium-cli. Each lives in its own cli_<command>.cpp and is listed in the
// command table of main.cpp; it receives the arguments after its name and returns the exit status
// (kExitSuccess), throwing UsageError for a wrong command line and PictureFileError (or any other
// exception) for a failure, which main reports.

#include "cli/cli_common.h"

namespace gr::cli {

// filter INPUT OUTPUT OPERATION...: engine operations applied to one picture file.
int runFilter(const Arguments& arguments);

// draw INPUT... -o OUTPUT [OPTION...]: photos into finished drawings (style, then frame).
int runDraw(const Arguments& arguments);

// styles: the drawing styles with their sliders' names, ranges and presets.
int runStyles(const Arguments& arguments);

// resources export DIR: the built-in drawing pictures as files.
int runResources(const Arguments& arguments);

}  // namespace gr::cli
