#pragma once
// The parts of writeFileAtomically (picture_file.h) that tests reach directly: the choice of
// temporary file, and the guard that removes a named temporary file when the process is stopped.

#include <span>
#include <string>

namespace gr {

enum class TemporaryFile {
    Unnamed,  // O_TMPFILE, named only once complete; a named file where the file system cannot
    Named,    // a hidden ".graphitorium-PID-N.tmp" beside the target from the start
};

void writeFileAtomically(const std::string& path, std::span<const unsigned char> bytes, TemporaryFile kind);

// While it lives, the file at path is removed if SIGINT or SIGTERM stops the process (after which
// the signal takes its usual course, or the handler that was there before ours runs). Disposition
// SIG_IGN is kept. Up to 64 files are watched at once; beyond that a file is simply not watched.
class TemporaryFileGuard {
  public:
    explicit TemporaryFileGuard(const std::string& path);
    ~TemporaryFileGuard();
    TemporaryFileGuard(const TemporaryFileGuard&) = delete;
    TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;

  private:
    int slot_;
};

}  // namespace gr
