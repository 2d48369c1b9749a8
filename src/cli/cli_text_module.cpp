/*
 * Finds the text module's library file, loads it and hands out the rasteriser it provides for a
 * font face. The tool's own folder gives two candidate paths, and the first that exists is loaded
 * and its start function looked up. That function is kept after the first successful load, while
 * each call runs it again with its own face.
 */
#include "cli/cli_text_module.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif
#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

#include "cli/cli_common.h"
#include "textdraw/text_module.h"

namespace gr::cli {

namespace {

// The folder the running tool's file lies in; empty when the system does not say.
std::filesystem::path toolFolder() {
#if defined(_WIN32)
    // 32768 wide characters hold the longest path Windows allows. A failed call returns length 0,
    // which leaves the path empty.
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    return std::filesystem::path(path).parent_path();
#elif defined(__APPLE__)
    std::uint32_t size = 0;
    // Called without a buffer, this only stores the size the path needs.
    _NSGetExecutablePath(nullptr, &size);
    std::string path(size, '\0');
    if (_NSGetExecutablePath(path.data(), &size) != 0) return {};
    std::error_code error;
    // Passing c_str() drops the terminator counted in size; canonical follows links, so the folder
    // is that of the real file.
    const std::filesystem::path real = std::filesystem::canonical(path.c_str(), error);
    return error ? std::filesystem::path() : real.parent_path();
#else
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path.parent_path();
#endif
}

// The module's start function, loaded once for the whole run; the module stays loaded until the end.
TextModuleStart loadStart() {
    const std::filesystem::path folder = toolFolder();
    const std::vector<std::filesystem::path> places = {folder / kTextModuleFile,
                                                       folder / GR_TEXT_MODULE_FROM_TOOL / kTextModuleFile};
    std::string problems;
    for (const std::filesystem::path& place : places) {
        std::error_code error;
        // An error while looking counts as not there.
        if (!std::filesystem::exists(place, error)) continue;
#if defined(_WIN32)
        HMODULE module = LoadLibraryW(place.c_str());
        if (module != nullptr) {
            if (auto start = reinterpret_cast<TextModuleStart>(GetProcAddress(module, kTextModuleStart)))
                return start;
        }
        problems =
            place.string() + ": the module cannot be loaded (error " + std::to_string(GetLastError()) + ")";
#else
        // RTLD_NOW makes an unresolved symbol fail here, with a message, and not in the middle of
        // a drawing.
        void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module != nullptr) {
            if (auto start = reinterpret_cast<TextModuleStart>(dlsym(module, kTextModuleStart))) return start;
        }
        // The module is loaded once, on the main thread, before any drawing starts.
        const char* why = dlerror();  // NOLINT(concurrency-mt-unsafe)
        problems = place.string() + ": " + (why != nullptr ? why : "the module has no start function");
#endif
        // The first file found decides: if it fails to load, the second place is not tried.
        break;
    }
    // Still empty only when neither file exists.
    if (problems.empty()) {
        problems = std::string(kTextModuleFile) + " is neither beside the tool nor in " +
                   (folder / GR_TEXT_MODULE_FROM_TOOL).lexically_normal().string();
    }
    throw std::runtime_error("text cannot be drawn without the text module: " + problems);
}

}  // namespace

const TextRasteriser& loadTextRasteriser(const std::string& face) {
    // If loadStart throws, the static stays uninitialised and the next call tries again.
    static const TextModuleStart start = loadStart();
    const TextRasteriser* rasteriser = nullptr;
    if (!start(face.c_str(), &rasteriser) || rasteriser == nullptr)
        throw UsageError("font face \"" + face + "\" is not installed (fc-list lists the faces)");
    return *rasteriser;
}

}  // namespace gr::cli
