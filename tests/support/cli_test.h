#pragma once
// The fixture of the command-line tool's tests: a temporary folder of the test's own, the tool run in
// it as a separate program, and pictures written there losslessly. GR_CLI_PATH names the tool.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/codecs/picture_file.h"
#include "engine/core/bitmap.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace gr::test {

class CliTest : public ::testing::Test {
  protected:
    using Result = ProgramRun;

    const std::filesystem::path& folder() const { return folder_.path(); }
    std::string file(const std::string& name) const { return folder_.file(name); }

    // Runs the tool with an argument vector; see runProgram.
    Result run(const std::vector<std::string>& arguments) const {
        return runProgram(GR_CLI_PATH, arguments, folder_.path());
    }

    // Writes the picture under name (its extension chooses the format) and returns the path.
    std::string writePicture(const std::string& name, const Bitmap& picture) const {
        const std::string path = file(name);
        writePictureFile(picture, path);
        return path;
    }

  private:
    TempFolder folder_{"gr-cli"};
};

}  // namespace gr::test
