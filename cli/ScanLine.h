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
//
// JSON text holds only UTF-8, so a path that is not valid UTF-8 shows U+FFFD for its stray bytes under its
// key and carries its exact bytes in hexadecimal beside it: "fileBytes", "rootBytes", "relativePathBytes",
// and for the roots of a "scan" line "rootsBytes" (a list with null for the roots that are valid UTF-8).
// Readers that ignore these keys still read the display form.
struct ScanLine {
    static constexpr int64_t format = 1;
    // No line "scan" writes comes near this: a file line holds a few paths of at most 4096 bytes each (even
    // escaped and in hexadecimal, well under a megabyte), a "scan" line the roots one command line can name;
    // a longer line is damaged, and reading its input stops there.
    static constexpr int64_t longestLine = 16 * 1024 * 1024;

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

    // Sets `key` to `path`, with its exact bytes under key + "Bytes" when it is not valid UTF-8 (and that
    // key removed when it is).
    static void setPath(nlohmann::json& line, const std::string& key, const std::filesystem::path& path);

    // Reads one line (without its line end); throws Damaged. Numbers outside what the writer can produce (a
    // sample rate beyond any audio stream's, a ratio outside 0…1, more shares than "scan" accepts) are damage
    // too.
    static std::variant<Header, File> read(const std::string& text);
    // True when the line's text is a "scan" line, told without parsing it: inside a JSON string the key's
    // quotes would be escaped, so the bare sequence only occurs as the key itself.
    static bool looksLikeHeader(const std::string& text);
};

} // namespace tonaro::cli
