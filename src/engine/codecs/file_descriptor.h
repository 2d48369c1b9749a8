#pragma once
// What the codecs' file reading and atomic writing share on POSIX systems: a descriptor that closes
// itself, and the system's words for an error number.

#include <unistd.h>

#include <cstring>
#include <string>

namespace gr::codec {

inline std::string systemReason(int error) {
    return std::strerror(error);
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
