#pragma once

#include <filesystem>
#include <vector>

namespace tonaro::cli {

// --root-map OLD=NEW of "report": a path at or below OLD is read as the same path below NEW (the tree
// mounted elsewhere).
struct RootMapping {
    std::filesystem::path from;
    std::filesystem::path to;

    // `path` under the first mapping whose `from` holds it; unchanged when none does.
    static std::filesystem::path apply(const std::filesystem::path& path,
                                       const std::vector<RootMapping>& mappings);
};

} // namespace tonaro::cli
