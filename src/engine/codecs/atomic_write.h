#pragma once
// The parts of writeFileAtomically (picture_file.h) that tests reach directly: the choice of
// temporary file, and the guard that removes a named temporary file when the process is stopped.

#include <csignal>
#include <span>
#include <string>

#include "engine/codecs/picture_file.h"

namespace gr {

enum class TemporaryFile {
    Unnamed,  // O_TMPFILE, named only once complete; a named file where the file system cannot
    Named,    // a hidden ".graphitorium-PID-N.tmp" beside the target from the start
};

void writeFileAtomically(const std::string& path, std::span<const unsigned char> bytes, TemporaryFile kind,
                         WhenFileExists existing = WhenFileExists::Replace);

// The signals after which a guarded file is removed: those that end a process and that a handler
// can see (interrupt, termination, a closed terminal, quit, a closed pipe). SIGKILL cannot be seen.
inline constexpr int kCleanedUpSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// While it lives, the file at path is removed if one of kCleanedUpSignals stops the process (after
// which the signal takes its usual course, or the handler that was there before ours runs).
// Disposition SIG_IGN is kept. A guard for a name about to be created (nameExists false) is made
// before the call that creates it and told named() once that call returns: a signal handled on
// another thread meanwhile waits for the call, so the name cannot appear after the clean-up. Up to
// 64 files are watched at once; beyond that a file is simply not watched.
class TemporaryFileGuard {
  public:
    explicit TemporaryFileGuard(const std::string& path, bool nameExists = true);
    ~TemporaryFileGuard();
    TemporaryFileGuard(const TemporaryFileGuard&) = delete;
    TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;

    void named();

  private:
    int slot_;
};

}  // namespace gr
