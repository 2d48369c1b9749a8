// Writing a file so that it is either the old one or the complete new one, whatever happens to the
// process meanwhile. The new bytes go to a file of no name in the target's folder (O_TMPFILE), which
// the system removes by itself if the process dies; only once they are on disk is it given a
// temporary name and renamed over the target. Where the file system makes no unnamed files, a hidden
// named file takes its place, and a signal handler removes it on SIGINT and SIGTERM. (SIGKILL can
// leave that one behind: nothing can run then.)

#include "engine/codecs/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/codecs/codec_support.h"
#include "engine/codecs/file_descriptor.h"
#include "engine/codecs/picture_file.h"

namespace gr {

namespace {

// ---------------------------------------------------------------------------------------------
// Temporary files removed on SIGINT and SIGTERM. The handler may only use async-signal-safe calls,
// so the names live in fixed buffers, each published by an atomic state.

constexpr int kSlots = 64;
enum SlotState : int { kFree = 0, kFilling = 1, kActive = 2 };
std::array<std::atomic<int>, kSlots> gSlotStates{};
char gSlotPaths[kSlots][PATH_MAX];

struct sigaction gPreviousInterrupt {};
struct sigaction gPreviousTerminate {};

void removeTemporaryFiles(int signal) {
    for (int i = 0; i < kSlots; ++i) {
        if (gSlotStates[i].load() == kActive) ::unlink(gSlotPaths[i]);
    }
    const struct sigaction& previous = signal == SIGINT ? gPreviousInterrupt : gPreviousTerminate;
    if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler != SIG_DFL &&
        previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return;
    }
    // The usual course: the process ends by the signal, as its parent expects to see.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void onStopSignal(int signal) {
    const int savedErrno = errno;
    removeTemporaryFiles(signal);
    errno = savedErrno;
}

void installHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int signal : {SIGINT, SIGTERM}) {
            struct sigaction& previous = signal == SIGINT ? gPreviousInterrupt : gPreviousTerminate;
            if (::sigaction(signal, nullptr, &previous) != 0) continue;
            if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN) continue;
            // A handler that takes siginfo cannot be chained from ours; leave it in charge.
            if ((previous.sa_flags & SA_SIGINFO) != 0) continue;
            struct sigaction ours {};
            ours.sa_handler = onStopSignal;
            sigemptyset(&ours.sa_mask);
            ours.sa_flags = SA_RESTART;
            ::sigaction(signal, &ours, nullptr);
        }
    });
}

// ---------------------------------------------------------------------------------------------

using codec::FileDescriptor;
using codec::systemReason;

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string temporaryName(const std::string& folder) {
    static std::atomic<unsigned> counter{0};
    return folder + "/.graphitorium-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
}

// Writes all bytes and flushes them to disk; the errno of the failure, or 0.
int writeAndSync(int fd, std::span<const unsigned char> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<std::size_t>(wrote);
    }
    if (::fsync(fd) != 0) return errno;
    return 0;
}

[[noreturn]] void failWriting(const std::string& path, int error) {
    codec::fail(path, "cannot write the file (" + systemReason(error) + ")");
}

// The target of a write: what a symbolic link points at, and whether (and with what mode) it exists.
struct Target {
    std::string path;
    bool exists = false;
    mode_t mode = 0;
};

Target resolveTarget(const std::string& path) {
    Target target{path, false, 0};
    struct stat existing {};
    target.exists = ::lstat(path.c_str(), &existing) == 0;
    if (target.exists && S_ISLNK(existing.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) != nullptr) {
            target.path = resolved;
            target.exists = ::stat(target.path.c_str(), &existing) == 0;
        } else {
            target.exists = false;  // a dangling link: the new file takes its place
        }
    }
    if (target.exists) {
        if (S_ISDIR(existing.st_mode)) codec::fail(path, "cannot write the file: it is a folder");
        // Renaming would replace even a file the user may not write; refuse as writing it would.
        if (::access(target.path.c_str(), W_OK) != 0) failWriting(path, errno);
        target.mode = existing.st_mode & 07777;
    }
    return target;
}

void syncFolder(const std::string& folder) {
    // Make the rename itself durable; a failure here changes nothing the user could act on.
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) ::fsync(directory.get());
}

// The unnamed way; false (with nothing left behind) when the file system cannot do it, so that the
// caller takes the named way. Failures of the write itself throw.
bool writeUnnamed(const std::string& path, const Target& target, std::span<const unsigned char> bytes) {
#if defined(O_TMPFILE)
    const std::string folder = directoryOf(target.path);
    // 0666 before the umask, as for any new file; an existing file's mode is copied below.
    FileDescriptor file(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (file.get() < 0) return false;
    if (target.exists) ::fchmod(file.get(), target.mode);
    if (const int error = writeAndSync(file.get(), bytes); error != 0) failWriting(path, error);

    // Linking a file by its descriptor needs privilege; through /proc it needs none.
    const std::string self = "/proc/self/fd/" + std::to_string(file.get());
    std::string temporary;
    bool linked = false;
    for (int attempt = 0; attempt < 100 && !linked; ++attempt) {
        temporary = temporaryName(folder);
        linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0;
        if (!linked && errno != EEXIST) break;
    }
    if (!linked) return false;
    // Named only for the moment before the rename; a signal now still finds it removed.
    const TemporaryFileGuard guard(temporary);
    if (file.close() != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        failWriting(path, error);
    }
    if (::rename(temporary.c_str(), target.path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        failWriting(path, error);
    }
    syncFolder(folder);
    return true;
#else
    (void)path;
    (void)target;
    (void)bytes;
    return false;
#endif
}

void writeNamed(const std::string& path, const Target& target, std::span<const unsigned char> bytes) {
    // A new name in the same folder (rename only replaces atomically within one file system).
    const std::string folder = directoryOf(target.path);
    std::string temporary;
    int fd = -1;
    installHandlers();
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporaryName(folder);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) failWriting(path, errno);
    FileDescriptor file(fd);
    const TemporaryFileGuard guard(temporary);

    if (target.exists) ::fchmod(file.get(), target.mode);
    int error = writeAndSync(file.get(), bytes);
    if (file.close() != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), target.path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        failWriting(path, error);
    }
    syncFolder(folder);
}

}  // namespace

TemporaryFileGuard::TemporaryFileGuard(const std::string& path) : slot_(-1) {
    if (path.size() >= PATH_MAX) return;
    installHandlers();
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (gSlotStates[i].compare_exchange_strong(expected, kFilling)) {
            std::memcpy(gSlotPaths[i], path.c_str(), path.size() + 1);
            gSlotStates[i].store(kActive);
            slot_ = i;
            return;
        }
    }
}

TemporaryFileGuard::~TemporaryFileGuard() {
    if (slot_ >= 0) gSlotStates[slot_].store(kFree);
}

void writeFileAtomically(const std::string& path, std::span<const unsigned char> bytes, TemporaryFile kind) {
    const Target target = resolveTarget(path);
    if (kind == TemporaryFile::Unnamed && writeUnnamed(path, target, bytes)) return;
    writeNamed(path, target, bytes);
}

void writeFileAtomically(const std::string& path, std::span<const unsigned char> bytes) {
    writeFileAtomically(path, bytes, TemporaryFile::Unnamed);
}

}  // namespace gr
