#pragma once
// The fixture of the command-line tool's tests: a temporary folder of the test's own, the tool run in
// it as a separate program, and pictures written there losslessly; and the tool run so that it stops
// at a chosen step of a file write. GR_CLI_PATH names the tool, GR_WRITE_STOPS_PATH the library
// preloaded for that.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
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

// graphitorium-cli run with the write-stopping library (support/write_stops.cpp) preloaded: the tool
// stops itself (SIGSTOP) at `point` of its first file write ("fsync", "link" or "rename"; any other
// word never stops it), with a named temporary file where namedTemporary asks for a file system
// without unnamed ones. Its messages go to logs/stderr.txt.
class StoppingRun {
  public:
    StoppingRun(const std::string& point, bool namedTemporary, std::vector<std::string> arguments,
                const std::filesystem::path& logs)
        : logs_(logs) {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            if (text.rfind("LD_PRELOAD=", 0) != 0 && text.rfind("ASAN_OPTIONS=", 0) != 0)
                environment.push_back(text);
        }
        // The library loads before AddressSanitizer's runtime in the sanitized builds; it only passes
        // calls on.
        const char* asan = std::getenv("ASAN_OPTIONS");
        environment.push_back("ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") +
                              ":verify_asan_link_order=0");
        environment.push_back("LD_PRELOAD=" GR_WRITE_STOPS_PATH);
        environment.push_back("GR_STOP_AT=" + point);
        environment.push_back("GR_STOP_REPORT=" + (logs / "stopped-thread.txt").string());
        if (namedTemporary) environment.push_back("GR_NO_TMPFILE=1");
        std::filesystem::remove(logs / "stopped-thread.txt");
        arguments.insert(arguments.begin(), GR_CLI_PATH);
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string errPath = (logs / "stderr.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid_, GR_CLI_PATH, &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    pid_t pid() const { return pid_; }
    // Waits until the tool has stopped at its point (true) or ended without reaching it (false).
    bool waitUntilStopped() { return WIFSTOPPED(wait(WUNTRACED)); }
    // The id of the thread that stopped: the one writing.
    long writingThread() const {
        return std::strtol(fileText((logs_ / "stopped-thread.txt").string()).c_str(), nullptr, 10);
    }
    // Lets it go on, and waits for its end; the wait status.
    int goOnToTheEnd() {
        ::kill(pid_, SIGCONT);
        return wait(0);
    }
    std::string err() const { return fileText((logs_ / "stderr.txt").string()); }

  private:
    int wait(int options) const {
        int status = 0;
        while (::waitpid(pid_, &status, options) < 0 && errno == EINTR) {
        }
        return status;
    }

    pid_t pid_ = -1;
    std::filesystem::path logs_;
};

}  // namespace gr::test
