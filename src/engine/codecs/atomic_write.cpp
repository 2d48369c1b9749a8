// Writing a file so that it is either the old one or the complete new one, whatever happens to the
// process meanwhile. The new bytes go to a file of no name in the target's folder (O_TMPFILE), which
// the system removes by itself if the process dies; only once they are on disk is the file given the
// target's name: linked there directly where an existing file must be kept (a link never replaces),
// else given a temporary name and renamed over the target. Where the file system makes no unnamed
// files, a hidden named file takes its place, renamed without replacing (RENAME_NOREPLACE) where the
// target must be kept, and a signal handler removes it on the signals that end a process. SIGKILL,
// which no handler sees, can leave that file behind, and the unnamed file's temporary name for the
// moment before its rename.

#include "engine/codecs/atomic_write.h"

#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>

#include "engine/codecs/codec_support.h"
#include "engine/codecs/file_descriptor.h"
#include "engine/codecs/picture_file.h"

namespace gr {

namespace {

// ---------------------------------------------------------------------------------------------
// Temporary files removed on the signals that end a process. The handler may only use
// async-signal-safe calls, so the names live in fixed buffers, each published by an atomic state.

constexpr int kSlots = 64;
enum SlotState : int {
    kFree = 0,
    kFilling = 1,  // the path is being copied in
    kNaming = 2,   // the name may appear at any moment, made by the thread in gSlotThreads
    kActive = 3,   // the name exists
};
std::array<std::atomic<int>, kSlots> gSlotStates{};
std::array<std::atomic<pid_t>, kSlots> gSlotThreads{};
char gSlotPaths[kSlots][PATH_MAX];

constexpr int kSignalCount = static_cast<int>(std::size(kCleanedUpSignals));
std::array<struct sigaction, kSignalCount> gPrevious{};

pid_t currentThread() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

void removeTemporaryFiles(int signal) {
    const pid_t self = currentThread();
    for (int i = 0; i < kSlots; ++i) {
        int state = gSlotStates[i].load();
        // A name another thread is creating right now: wait for the call that creates it, so that the
        // name cannot appear once it has been removed. The calls are short and never wait for us.
        while (state == kNaming && gSlotThreads[i].load() != self) {
            ::sched_yield();
            state = gSlotStates[i].load();
        }
        if (state == kNaming || state == kActive) ::unlink(gSlotPaths[i]);
    }
    for (int s = 0; s < kSignalCount; ++s) {
        if (kCleanedUpSignals[s] != signal) continue;
        const struct sigaction& previous = gPrevious[static_cast<std::size_t>(s)];
        if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler != SIG_DFL &&
            previous.sa_handler != SIG_IGN) {
            previous.sa_handler(signal);
            return;
        }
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
        for (int s = 0; s < kSignalCount; ++s) {
            const int signal = kCleanedUpSignals[s];
            struct sigaction& previous = gPrevious[static_cast<std::size_t>(s)];
            if (::sigaction(signal, nullptr, &previous) != 0) continue;
            if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN) continue;
            // A handler that takes siginfo cannot be chained from ours; leave it in charge.
            if ((previous.sa_flags & SA_SIGINFO) != 0) continue;
            struct sigaction ours {};
            ours.sa_handler = onStopSignal;
            sigemptyset(&ours.sa_mask);
            // Another of these signals arriving during the clean-up waits for it.
            for (const int other : kCleanedUpSignals)
                sigaddset(&ours.sa_mask, other);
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
    codec::fail(path, FailureKind::CannotWrite, {systemReason(error)});
}

[[noreturn]] void failExisting(const std::string& path) {
    throw FileExistsError(FailureKind::FileExists, path);
}

// The target of a write: what a symbolic link points at, and whether (and with what mode) it exists.
struct Target {
    std::string path;
    bool exists = false;
    mode_t mode = 0;
};

Target resolveTarget(const std::string& path, WhenFileExists keep) {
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
        if (S_ISDIR(existing.st_mode)) codec::fail(path, FailureKind::WriteIntoFolder);
        if (keep == WhenFileExists::Refuse) failExisting(path);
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

// Gives the complete named temporary file the target's name without replacing what is there: in one
// step where the file system can (RENAME_NOREPLACE), else by a link (which never replaces) and the
// temporary name's removal. The errno of a failure, or 0; EEXIST when the target exists.
int renameWithoutReplacing(const std::string& temporary, const std::string& target) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    if (::link(temporary.c_str(), target.c_str()) == 0) {
        ::unlink(temporary.c_str());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP) return errno;
    // Neither (a file system without links): looked at, then renamed; two writers can still race here.
    struct stat existing {};
    if (::lstat(target.c_str(), &existing) == 0) return EEXIST;
    return ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
}

// The unnamed way; false (with nothing left behind) when the file system cannot do it, so that the
// caller takes the named way. Failures of the write itself throw.
bool writeUnnamed(const std::string& path, const Target& target, std::span<const unsigned char> bytes,
                  WhenFileExists existing) {
#if defined(O_TMPFILE)
    const std::string folder = directoryOf(target.path);
    // 0666 before the umask, as for any new file; an existing file's mode is copied below.
    FileDescriptor file(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (file.get() < 0) return false;
    if (target.exists) ::fchmod(file.get(), target.mode);
    if (const int error = writeAndSync(file.get(), bytes); error != 0) failWriting(path, error);

    // Linking a file by its descriptor needs privilege; through /proc it needs none.
    const std::string self = "/proc/self/fd/" + std::to_string(file.get());
    if (existing == WhenFileExists::Refuse) {
        // Straight to the target's name: the file never has another, and a link fails on a name taken.
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            const int error = errno;
            if (error == EEXIST) failExisting(path);
            if (error != ENOENT && error != EPERM && error != EOPNOTSUPP) failWriting(path, error);
            return false;  // no /proc, or no links here: the named way
        }
        if (file.close() != 0) failWriting(path, errno);
        syncFolder(folder);
        return true;
    }
    std::string temporary;
    bool linked = false;
    std::optional<TemporaryFileGuard> guard;
    for (int attempt = 0; attempt < 100 && !linked; ++attempt) {
        temporary = temporaryName(folder);
        // Watched before it exists: a signal now finds it removed, whichever thread takes the signal.
        guard.emplace(temporary, false);
        linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0;
        if (linked) {
            guard->named();
        } else {
            guard.reset();
            if (errno != EEXIST) break;
        }
    }
    if (!linked) return false;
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
    (void)existing;
    return false;
#endif
}

void writeNamed(const std::string& path, const Target& target, std::span<const unsigned char> bytes,
                WhenFileExists existing) {
    // A new name in the same folder (rename only replaces atomically within one file system).
    const std::string folder = directoryOf(target.path);
    std::string temporary;
    int fd = -1;
    std::optional<TemporaryFileGuard> guard;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporaryName(folder);
        guard.emplace(temporary, false);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            guard->named();
        } else {
            const int error = errno;
            guard.reset();  // not ours: a file of that name was there before
            errno = error;
            if (error != EEXIST) break;
        }
    }
    if (fd < 0) failWriting(path, errno);
    FileDescriptor file(fd);

    if (target.exists) ::fchmod(file.get(), target.mode);
    int error = writeAndSync(file.get(), bytes);
    if (file.close() != 0 && error == 0) error = errno;
    if (error == 0) {
        if (existing == WhenFileExists::Refuse) {
            error = renameWithoutReplacing(temporary, target.path);
        } else if (::rename(temporary.c_str(), target.path.c_str()) != 0) {
            error = errno;
        }
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        if (error == EEXIST && existing == WhenFileExists::Refuse) failExisting(path);
        failWriting(path, error);
    }
    syncFolder(folder);
}

}  // namespace

TemporaryFileGuard::TemporaryFileGuard(const std::string& path, bool nameExists) : slot_(-1) {
    if (path.size() >= PATH_MAX) return;
    installHandlers();
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (gSlotStates[i].compare_exchange_strong(expected, kFilling)) {
            std::memcpy(gSlotPaths[i], path.c_str(), path.size() + 1);
            gSlotThreads[i].store(currentThread());
            gSlotStates[i].store(nameExists ? kActive : kNaming);
            slot_ = i;
            return;
        }
    }
}

TemporaryFileGuard::~TemporaryFileGuard() {
    if (slot_ >= 0) gSlotStates[slot_].store(kFree);
}

void TemporaryFileGuard::named() {
    if (slot_ >= 0) gSlotStates[slot_].store(kActive);
}

void writeFileAtomically(const std::string& path, std::span<const unsigned char> bytes, TemporaryFile kind,
                         WhenFileExists existing) {
    const Target target = resolveTarget(path, existing);
    if (kind == TemporaryFile::Unnamed && writeUnnamed(path, target, bytes, existing)) return;
    writeNamed(path, target, bytes, existing);
}

void writeFileAtomically(const std::string& path, std::span<const unsigned char> bytes,
                         WhenFileExists existing) {
    writeFileAtomically(path, bytes, TemporaryFile::Unnamed, existing);
}

}  // namespace gr
