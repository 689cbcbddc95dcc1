#pragma once

#include "TonaroDomain/BatchAnalysisItem.h"
#include "TonaroEngine/CollectedFile.h"
#include "cli/ShardSelection.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace tonaro::cli {

// The lines "scan --jsonl" writes and "report" reads. Every line is a JSON object carrying "format" (this
// reader understands 1; a later writer adds keys, which are kept, or raises the number) and "kind": one
// "scan" line opens a run and names its share, roots and file count; then one "file" line per file, in the
// run's collection order, with the absolute path, the root it was found under, the path below that root,
// the share, and the analysis ("outcome", "info", "quality", "error" as before).
struct ScanLine {
    static constexpr int64_t format = 1;

    // What a "scan" line says about its run.
    struct Header {
        ShardSelection shard;
        std::vector<std::filesystem::path> roots; // the locations the run was given, absolute
        std::optional<int64_t> fileCount;         // files in this share; absent when not known
    };
    // What a "file" line says.
    struct File {
        CollectedFile found;
        ShardSelection shard;
        BatchAnalysisItem item;
        // The message of a failed file as the run wrote it; the rebuilt item's error carries only its text.
        std::optional<std::string> errorMessage;
        nlohmann::json json; // the whole line, for passing it on with unknown keys intact
    };

    // A line that is not JSON, not a known kind, or misses a key; the message is Spanish.
    struct Damaged : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    static nlohmann::json headerJson(const Header& header);
    static nlohmann::json fileJson(const BatchAnalysisItem& item, const CollectedFile& found,
                                   const ShardSelection& shard);

    // Reads one line (without its line end); throws Damaged.
    static std::variant<Header, File> read(const std::string& text);
    // True when the line's text is a "scan" line, told without parsing it: inside a JSON string the key's
    // quotes would be escaped, so the bare sequence only occurs as the key itself.
    static bool looksLikeHeader(const std::string& text);
};

} // namespace tonaro::cli
