#pragma once

#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>

namespace tonaro::cli {

// One share of a library split for several machines: share `index` of `count` (1 ≤ index ≤ count). A file
// belongs to the share its path below its root hashes to, so every machine computes the same partition
// wherever it mounts the tree.
struct ShardSelection {
    // Shares beyond this make no sense for a command run per task and would only invite typing mistakes.
    static constexpr int64_t largestCount = 1'000'000;

    int64_t index = 1;
    int64_t count = 1;

    // "K/N" as typed after --shard; the Spanish problem text when it is not a share.
    static std::variant<ShardSelection, QString> parse(const QString& text);

    // The share (1…count) of a file whose path below its root is `relativePath`: FNV-1a (64-bit) of the
    // path's bytes with "/" separators, spread over the shares by Lamping and Veach's jump consistent hash,
    // so that going from N to N+1 shares moves only about one file in N+1. Fixed by these definitions, not
    // by the compiler or the library, so machines built differently agree.
    static int64_t shareOf(const std::filesystem::path& relativePath, int64_t count);

    bool contains(const std::filesystem::path& relativePath) const {
        return shareOf(relativePath, count) == index;
    }

    // "3/7".
    QString text() const { return QString::number(index) + "/" + QString::number(count); }

    friend bool operator==(const ShardSelection&, const ShardSelection&) = default;
};

} // namespace tonaro::cli
