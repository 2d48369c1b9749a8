// Parameter files: any bytes are parsed into blocks and at most an error message, never a crash; what
// was read applies to the presets; the text conversions keep what they promise.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/parameters/parameter_file.h"
#include "fuzz_limits.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gr::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const gr::ParameterFileContents contents = gr::parseParameterFile(text, "fuzz.grh");
    if (contents.blocks.size() > static_cast<std::size_t>(gr::kParameterFileMaxBlocks)) std::abort();
    std::vector<std::string> names(gr::kStyleCount);
    gr::StylePresets presets = gr::defaultStylePresets();
    const int replaced = gr::applyParameterFile(contents, names, presets);
    if (replaced != static_cast<int>(contents.blocks.size())) std::abort();
    // Windows-1252 to UTF-8 and back gives the same bytes, whatever they are.
    if (gr::utf8ToWindows1252(gr::windows1252ToUtf8(text)) != text) std::abort();
    // A file written from what was read reads back as the same five blocks.
    if (contents.blocks.size() >= 5 && !contents.error) {
        std::vector<std::string> written(names.begin(), names.begin() + 5);
        for (std::string& name : written)
            name = gr::windows1252ToUtf8(gr::utf8ToWindows1252(name));  // what the file can hold
        const std::string file = gr::formatParameterFile(written, presets);
        const gr::ParameterFileContents again = gr::parseParameterFile(file, "again.grh");
        if (again.error || again.blocks.size() != 5) std::abort();
    }
    return 0;
}
