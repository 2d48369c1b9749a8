// Picture files by name: choosing the codec, reading whole files, and writing them so that a failure
// never leaves a half-written file where a good one was.

#include "engine/codecs/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "engine/codecs/codec_support.h"

namespace gr {

namespace {

std::string systemReason(int error) {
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

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool startsWith(std::span<const unsigned char> bytes, std::initializer_list<unsigned char> prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace

std::string lowerCaseExtension(const std::string& path) {
    // Only the last path component: a dot in a folder name is no extension.
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = path.substr(dot);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

std::string drawingFileName(const std::string& photoPath) {
    const std::size_t slash = photoPath.rfind('/');
    return "Graphitorium - " + (slash == std::string::npos ? photoPath : photoPath.substr(slash + 1));
}

PictureFormat pictureFormatFromExtension(const std::string& path) {
    const std::string extension = lowerCaseExtension(path);
    if (extension == ".jpg" || extension == ".jpeg") return PictureFormat::Jpeg;
    if (extension == ".bmp") return PictureFormat::Bmp;
    if (extension == ".png") return PictureFormat::Png;
    if (extension == ".tif" || extension == ".tiff") return PictureFormat::Tiff;
    if (extension == ".webp") return PictureFormat::Webp;
    return PictureFormat::Unknown;
}

PictureFormat pictureFormatFromContent(std::span<const unsigned char> bytes) {
    if (startsWith(bytes, {0xFF, 0xD8})) return PictureFormat::Jpeg;
    if (startsWith(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return PictureFormat::Png;
    // Classic and big TIFF, either byte order.
    if (startsWith(bytes, {'I', 'I', 42, 0}) || startsWith(bytes, {'M', 'M', 0, 42}) ||
        startsWith(bytes, {'I', 'I', 43, 0}) || startsWith(bytes, {'M', 'M', 0, 43})) {
        return PictureFormat::Tiff;
    }
    if (bytes.size() >= 12 && startsWith(bytes, {'R', 'I', 'F', 'F'}) && bytes[8] == 'W' && bytes[9] == 'E' &&
        bytes[10] == 'B' && bytes[11] == 'P') {
        return PictureFormat::Webp;
    }
    if (startsWith(bytes, {'B', 'M'})) return PictureFormat::Bmp;
    return PictureFormat::Unknown;
}

std::string writableExtensionsText() {
    return ".jpg, .jpeg, .png, .tif, .tiff, .webp or .bmp";
}

Bitmap decodePicture(std::span<const unsigned char> bytes, const std::string& nameForErrors) {
    PictureFormat format = pictureFormatFromContent(bytes);
    if (format == PictureFormat::Unknown) format = pictureFormatFromExtension(nameForErrors);
    switch (format) {
        case PictureFormat::Jpeg:
            return decodeJpeg(bytes, nameForErrors);
        case PictureFormat::Bmp:
            return decodeBmp(bytes, nameForErrors);
        case PictureFormat::Png:
            return decodePng(bytes, nameForErrors);
        case PictureFormat::Tiff:
            return decodeTiff(bytes, nameForErrors);
        case PictureFormat::Webp:
            return decodeWebp(bytes, nameForErrors);
        case PictureFormat::Unknown:
            break;
    }
    if (bytes.empty()) codec::fail(nameForErrors, "the file is empty");
    codec::fail(nameForErrors, "not a JPEG, PNG, TIFF, WebP or BMP picture");
}

std::vector<unsigned char> readWholeFile(const std::string& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) codec::fail(path, "cannot open the file (" + systemReason(errno) + ")");
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        codec::fail(path, "cannot read the file (" + systemReason(errno) + ")");
    if (S_ISDIR(info.st_mode)) codec::fail(path, "is a folder, not a file");

    std::vector<unsigned char> bytes;
    try {
        // Read to the end rather than trust the size: the file may be growing, or not a regular file.
        // One byte more than the size leaves room for the read that sees the end.
        std::size_t capacity = 65536;
        if (S_ISREG(info.st_mode)) capacity = std::max(capacity, static_cast<std::size_t>(info.st_size) + 1);
        std::size_t used = 0;
        bytes.resize(capacity);
        for (;;) {
            if (used == bytes.size()) bytes.resize(bytes.size() * 2);
            const ssize_t got = ::read(file.get(), bytes.data() + used, bytes.size() - used);
            if (got < 0) {
                if (errno == EINTR) continue;
                codec::fail(path, "cannot read the file (" + systemReason(errno) + ")");
            }
            if (got == 0) break;
            used += static_cast<std::size_t>(got);
        }
        bytes.resize(used);
    } catch (const std::bad_alloc&) {
        codec::fail(path, "not enough memory to read the file");
    }
    return bytes;
}

void writeFileAtomically(const std::string& path, std::span<const unsigned char> bytes) {
    // Replace what a symbolic link points at, not the link.
    std::string target = path;
    struct stat existing {};
    bool exists = ::lstat(path.c_str(), &existing) == 0;
    if (exists && S_ISLNK(existing.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) != nullptr) {
            target = resolved;
            exists = ::stat(target.c_str(), &existing) == 0;
        } else {
            exists = false;  // a dangling link: the new file takes its place
        }
    }
    if (exists) {
        if (S_ISDIR(existing.st_mode)) codec::fail(path, "cannot write the file: it is a folder");
        // Renaming would replace even a file the user may not write; refuse as writing it would.
        if (::access(target.c_str(), W_OK) != 0)
            codec::fail(path, "cannot write the file (" + systemReason(errno) + ")");
    }

    // A new name in the same folder (rename only replaces atomically within one file system).
    static std::atomic<unsigned> counter{0};
    const std::string folder = directoryOf(target);
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder + "/.graphitorium-" + std::to_string(::getpid()) + "-" +
                    std::to_string(counter++) + ".tmp";
        // 0666 before the umask, as for any new file; an existing file's mode is copied below.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) codec::fail(path, "cannot write the file (" + systemReason(errno) + ")");
    FileDescriptor file(fd);

    auto abandon = [&](int error) {
        file.close();
        ::unlink(temporary.c_str());
        codec::fail(path, "cannot write the file (" + systemReason(error) + ")");
    };
    if (exists) ::fchmod(file.get(), existing.st_mode & 07777);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(file.get(), bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            abandon(errno);
        }
        done += static_cast<std::size_t>(wrote);
    }
    if (::fsync(file.get()) != 0) abandon(errno);
    if (file.close() != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        codec::fail(path, "cannot write the file (" + systemReason(error) + ")");
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        codec::fail(path, "cannot write the file (" + systemReason(error) + ")");
    }
    // Make the rename itself durable; a failure here changes nothing the user could act on.
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) ::fsync(directory.get());
}

Bitmap readPictureFile(const std::string& path) {
    return decodePicture(readWholeFile(path), path);
}

void writePictureFile(const Bitmap& picture, const std::string& path, int jpegQuality) {
    const PictureFormat format = pictureFormatFromExtension(path);
    if (format == PictureFormat::Unknown) {
        codec::fail(path, "cannot tell the picture type from the extension \"" + lowerCaseExtension(path) +
                              "\" (use " + writableExtensionsText() + ")");
    }
    if (picture.empty()) codec::fail(path, "there is no picture to write (it has no pixels)");
    std::vector<unsigned char> bytes;
    try {
        switch (format) {
            case PictureFormat::Jpeg:
                bytes = encodeJpeg(picture, jpegQuality);
                break;
            case PictureFormat::Png:
                bytes = encodePng(picture);
                break;
            case PictureFormat::Tiff:
                bytes = encodeTiff(picture);
                break;
            case PictureFormat::Webp:
                bytes = encodeWebp(picture);
                break;
            case PictureFormat::Bmp:
            case PictureFormat::Unknown:
                bytes = encodeBmp(picture);
                break;
        }
    } catch (const PictureFileError& error) {
        codec::fail(path, error.what());
    }
    writeFileAtomically(path, bytes);
}

}  // namespace gr
