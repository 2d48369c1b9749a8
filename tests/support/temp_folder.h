#pragma once
// A folder of a test's own under the system's temporary folder, removed with everything in it when
// the test ends. Its name holds the process id and a random number, so parallel runs never share one.

#include <filesystem>
#include <string>
#include <vector>

namespace gr::test {

class TempFolder {
  public:
    explicit TempFolder(const std::string& prefix = "gr-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // The names of what the folder holds, sorted.
    std::vector<std::string> names() const;

  private:
    std::filesystem::path path_;
};

// The whole file as bytes in a string; empty when it cannot be read.
std::string fileText(const std::string& path);

}  // namespace gr::test
