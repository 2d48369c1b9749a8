// A library the command-line tests preload into graphitorium-cli (LD_PRELOAD) to see how a file write
// behaves when the process is stopped at a chosen moment, whatever the machine's speed:
//
//   GR_STOP_AT=fsync    the process stops itself (SIGSTOP) at its first fsync: the new bytes are
//                       written to the temporary file, nothing is published yet
//   GR_STOP_AT=link     it stops at its first linkat: the complete unnamed file is about to be given
//                       a name
//   GR_STOP_AT=rename   it stops at its first rename (plain or no-replace): the complete temporary
//                       file is about to take the output's name
//   GR_STOP_REPORT=FILE the stopping thread's id is written there first
//   GR_NO_TMPFILE=1     opening an unnamed temporary file (O_TMPFILE) fails as it does on file
//                       systems that cannot make one (FUSE, some network file systems)
//
// A test waits for the stop (waitpid with WUNTRACED: a state, not a time), looks at the folder, sends
// the signal it is testing (to the writing thread, as a terminal's Ctrl+C reaches a single-threaded
// writer) and lets the process go on (SIGCONT). Nothing else changes: each call goes
// on to the system's own function.

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<bool> gStopped{false};

void stopAt(const char* point) {
    const char* wanted = std::getenv("GR_STOP_AT");
    if (wanted == nullptr || std::strcmp(wanted, point) != 0 || gStopped.exchange(true)) return;
    // Which thread stopped, for a test that signals the writing thread itself.
    if (const char* report = std::getenv("GR_STOP_REPORT"); report != nullptr) {
        const int fd = ::creat(report, 0644);
        if (fd >= 0) {
            char text[32];
            const int length = std::snprintf(text, sizeof text, "%ld\n", static_cast<long>(::gettid()));
            if (length > 0) (void)!::write(fd, text, static_cast<std::size_t>(length));
            ::close(fd);
        }
    }
    ::raise(SIGSTOP);
}

bool refusesUnnamedFiles(int flags) {
    if ((flags & O_TMPFILE) != O_TMPFILE) return false;
    const char* refuse = std::getenv("GR_NO_TMPFILE");
    return refuse != nullptr && std::strcmp(refuse, "1") == 0;
}

template <class Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

mode_t modeOf(int flags, va_list arguments) {
    // The mode argument is there only when the call creates a file.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) return va_arg(arguments, mode_t);
    return 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    if (refusesUnnamedFiles(flags)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    if (refusesUnnamedFiles(flags)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    static const auto real = next<int (*)(const char*, int, ...)>("open64");
    return real(path, flags, mode);
}

int fsync(int fd) {
    stopAt("fsync");
    static const auto real = next<int (*)(int)>("fsync");
    return real(fd);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) noexcept {
    stopAt("link");
    static const auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    return real(fromFolder, from, toFolder, to, flags);
}

int rename(const char* from, const char* to) noexcept {
    stopAt("rename");
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    return real(from, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) noexcept {
    stopAt("rename");
    static const auto real = next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    return real(fromFolder, from, toFolder, to, flags);
}

}  // extern "C"
