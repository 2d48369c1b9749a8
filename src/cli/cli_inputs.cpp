/*
 * Turns draw's arguments into one flat list of photos, in two passes: first the inputs, then the
 * names in the lists. gatherInputs expands a folder through gatherFolder, which calls itself for
 * sub-folders, and a list through listedNames, which reads a file or standard input whole. Photos
 * are only named here, not opened. A folder or standard input that cannot be read ends the
 * gathering with a PictureFileError from failAbout.
 */
#include "cli/cli_inputs.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/codecs/picture_file.h"

namespace gr::cli {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void failAbout(const std::string& file, const std::string& what) {
    throw PictureFileError(file + ": " + what);
}

std::string reasonOf(int error) {
    return std::generic_category().message(error);
}

std::vector<std::string> listedNames(const InputList& list) {
    std::vector<unsigned char> bytes;
    // A list of a million photos is some hundred megabytes; nothing larger is a list.
    constexpr std::uint64_t kMaxListBytes = std::uint64_t{1} << 30;
    if (list.file == kStandardStream) {
        bytes = readStandardInput(kMaxListBytes);
    } else {
        bytes = readWholeFile(list.file, kMaxListBytes);  // its messages name the file
    }
    std::vector<std::string> names;
    const char separator = list.nulSeparated ? '\0' : '\n';
    std::size_t start = 0;
    while (start < bytes.size()) {
        const auto end = std::find(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end(),
                                   static_cast<unsigned char>(separator));
        std::string name(bytes.begin() + static_cast<std::ptrdiff_t>(start), end);
        // Only line lists lose a closing "\r"; in a NUL-separated list it belongs to the name.
        if (!list.nulSeparated && !name.empty() && name.back() == '\r') name.pop_back();
        if (!name.empty()) names.push_back(std::move(name));
        // A last name without a separator ends at bytes.end(), so start becomes size + 1 and the
        // loop stops with that name kept.
        start = static_cast<std::size_t>(end - bytes.begin()) + 1;
    }
    return names;
}

bool hidden(const fs::path& path) {
    const std::string name = path.filename().string();
    return !name.empty() && name.front() == '.';
}

// The pictures of folder (and of its sub-folders when recursive), subfolder being its place below
// the INPUT folder.
void gatherFolder(const fs::path& folder, const std::string& subfolder, bool recursive,
                  const fs::path& leaveOut, std::vector<DrawInput>& photos) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) failAbout(folder.string(), "cannot read the folder (" + error.message() + ")");
    std::vector<fs::path> files;
    std::vector<fs::path> folders;
    for (const fs::directory_entry& entry : entries) {
        const fs::path& path = entry.path();
        if (hidden(path)) continue;
        std::error_code kind;
        // is_directory and is_regular_file follow links: a link to a picture counts as a picture,
        // one to a folder is dropped here.
        if (entry.is_directory(kind)) {
            // A link to a folder is not followed: it may lead back up the tree.
            if (recursive && !entry.is_symlink(kind)) folders.push_back(path);
        } else if (entry.is_regular_file(kind) &&
                   pictureFormatFromExtension(path.filename().string()) != PictureFormat::Unknown) {
            files.push_back(path);
        }
    }
    // A directory iterator has no defined order; sorting gives the same order on each run.
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    for (const fs::path& file : files)
        photos.push_back({file.string(), subfolder});
    for (const fs::path& inner : folders) {
        std::error_code same;
        // equivalent compares the folders themselves, not their spelling, so "out" and "./out"
        // match. On an error it gives false and the folder is gathered.
        if (!leaveOut.empty() && fs::equivalent(inner, leaveOut, same)) continue;
        // For INPUT/2024/may, the first call passes "2024" down and the second "2024/may"; at the
        // top no slash is added.
        std::string below = subfolder;
        if (!below.empty()) below += '/';
        below += inner.filename().string();
        gatherFolder(inner, below, recursive, leaveOut, photos);
    }
}

}  // namespace

std::vector<unsigned char> readStandardInput(std::uint64_t maxBytes) {
    std::vector<unsigned char> bytes;
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            // The buffer doubles from 64 KiB. A full buffer of exactly maxBytes grows once more,
            // since only a further read tells whether the input ends there or goes over.
            if (bytes.size() > maxBytes) break;
            bytes.resize(std::max<std::size_t>(65536, bytes.size() * 2));
        }
        const ssize_t got = ::read(STDIN_FILENO, bytes.data() + used, bytes.size() - used);
        if (got < 0) {
            // A signal interrupted the read before it brought anything; it is tried again.
            if (errno == EINTR) continue;
            failAbout("standard input", "cannot be read (" + reasonOf(errno) + ")");
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    if (used > maxBytes) {
        failAbout("standard input", "holds more than " + std::to_string(maxBytes >> 20) +
                                        " MiB, more than a picture within the pixel limit takes");
    }
    bytes.resize(used);
    return bytes;
}

GatheredInputs gatherInputs(const DrawOptions& options, const std::string& leaveOut) {
    GatheredInputs gathered;
    gathered.intoFolder = !options.lists.empty();
    const fs::path outputFolder = leaveOut;
    for (const std::string& input : options.inputs) {
        std::error_code error;
        // A name that does not exist gives false as well and is passed on as a photo.
        if (input != kStandardStream && fs::is_directory(input, error)) {
            gathered.intoFolder = true;
            gatherFolder(input, "", options.recursive, outputFolder, gathered.photos);
        } else {
            gathered.photos.push_back({input, ""});
        }
    }
    for (const InputList& list : options.lists) {
        for (std::string& name : listedNames(list))
            gathered.photos.push_back({std::move(name), ""});
    }
    return gathered;
}

}  // namespace gr::cli
