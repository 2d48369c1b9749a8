#pragma once
// draw's inputs as batches come: photo files, standard input, folders (their sub-folders too with -r)
// and lists of names (--from, --from0), gathered into the photos to draw before any is read.

#include <string>
#include <vector>

#include "cli/cli_draw_options.h"

namespace gr::cli {

// One photo to draw.
struct DrawInput {
    std::string path;       // as given or found; "-" for standard input
    std::string subfolder;  // where under OUTPUT its drawing goes: its place below the INPUT folder
};

struct GatheredInputs {
    std::vector<DrawInput> photos;
    // A folder or a list was given: OUTPUT is a folder whatever the number of photos, so that a run
    // does not change its meaning with the number of files it finds.
    bool intoFolder = false;
};

// The photos in the order given: a folder's pictures (the files whose extension names a picture
// type, hidden ones left out) sorted by name, its sub-folders' after them, each sorted, when
// recursive; a list's names in its order, empty lines left out (and a line's closing "\r"). The
// folder `leaveOut` (the output folder, when it lies inside an input folder) is not looked into, so
// that a run again does not take its drawings for photos. Throws PictureFileError for a list or a
// folder that cannot be read.
GatheredInputs gatherInputs(const DrawOptions& options, const std::string& leaveOut);

// Standard input's bytes, whole, at most maxBytes.
std::vector<unsigned char> readStandardInput(std::uint64_t maxBytes);

}  // namespace gr::cli
