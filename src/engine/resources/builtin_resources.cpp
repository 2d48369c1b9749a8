/*
 * Start-up registrars append their tables to one shared list, which lookups scan linearly by exact
 * name.
 */
#include "engine/resources/builtin_resources.h"

#include <algorithm>

namespace gr {

namespace {
std::vector<BuiltinResource>& registry() {
    // Constructed on first call, so registrars in other translation units can run in any order
    // during static initialization.
    static std::vector<BuiltinResource> entries;
    return entries;
}
}  // namespace

BuiltinResourceRegistrar::BuiltinResourceRegistrar(const BuiltinResource* table, std::size_t count) {
    registry().insert(registry().end(), table, table + count);
}

std::span<const unsigned char> findBuiltinResource(std::string_view name) {
    for (const auto& entry : registry()) {
        // With duplicate names, the entry registered first wins.
        if (name == entry.name) return {entry.data, entry.size};
    }
    return {};
}

std::vector<std::string> builtinResourceNames() {
    std::vector<std::string> names;
    for (const auto& entry : registry())
        names.emplace_back(entry.name);
    // Registration order can vary between builds; sorting hides that.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace gr
