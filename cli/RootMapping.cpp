/*
 * Moves a path from an old root to a new one; the first matching mapping wins, so order matters.
 */
#include "cli/RootMapping.h"

namespace tonaro::cli {

std::filesystem::path RootMapping::apply(const std::filesystem::path& path,
                                         const std::vector<RootMapping>& mappings) {
    for (const RootMapping& mapping : mappings) {
        const std::string& text = path.native();
        const std::string& prefix = mapping.from.native();
        if (text == prefix)
            return mapping.to;
        // Whole components must match: `/m/a` holds `/m/a/x` but not `/m/ab`.
        if (text.starts_with(prefix) && (prefix.ends_with('/') || text[prefix.size()] == '/')) {
            std::string rest = text.substr(prefix.size());
            // An absolute `rest` would replace `mapping.to` when joined.
            while (!rest.empty() && rest.front() == '/')
                rest.erase(0, 1);
            return mapping.to / rest;
        }
    }
    return path;
}

} // namespace tonaro::cli
