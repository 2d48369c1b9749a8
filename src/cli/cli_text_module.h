#pragma once
// Loading the text module (textdraw/text_module.h): from the tool's own folder, where the build puts
// it, or from the library folder the tool is installed with. Only those two places are tried, never a
// path from the environment.

#include <string>

#include "engine/text/text_overlay.h"

namespace gr::cli {

// The rasteriser, its font machinery started for face. Throws UsageError when the face is not
// installed, std::runtime_error naming the module when it cannot be loaded.
const TextRasteriser& loadTextRasteriser(const std::string& face);

}  // namespace gr::cli
