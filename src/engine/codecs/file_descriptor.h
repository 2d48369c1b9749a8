#pragma once
// What the codecs' file reading and atomic writing share on POSIX systems: a descriptor that closes
// itself, and the system's words for an error number.

#include <unistd.h>

#include <cstring>
#include <string>

namespace gr::codec {

// strerror_r, not strerror: readers and writers run on several threads at once (a batch reads the next
// photo while it writes the last drawing).
inline std::string systemReason(int error) {
    char buffer[256] = {};
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
    return ::strerror_r(error, buffer, sizeof buffer);  // the GNU form: the text, in buffer or not
#else
    if (::strerror_r(error, buffer, sizeof buffer) != 0) return "error " + std::to_string(error);
    return buffer;
#endif
}

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now, so that a failure to close (the last chance to hear of a write error) is seen.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

  private:
    int fd_;
};

}  // namespace gr::codec
