#pragma once
// Files the program carries inside its binaries (hatching strip, ink tiles, paper textures, frame
// pictures, sample photo). They are compiled in by gr_embed from resources/ and found by file name.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gr {

struct BuiltinResource {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};

// Registers a generated table at start-up; one per embedded set.
struct BuiltinResourceRegistrar {
    BuiltinResourceRegistrar(const BuiltinResource* table, std::size_t count);
};

// The bytes of the named built-in file; empty when there is none.
std::span<const unsigned char> findBuiltinResource(std::string_view name);
std::vector<std::string> builtinResourceNames();

}  // namespace gr
