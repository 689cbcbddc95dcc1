/*
 * Parses the "K/N" text and assigns paths to shares by hashing the path to 64 bits and mapping
 * that hash to a bucket. Changing a constant or a step of either function moves files to other
 * shares, so machines running different builds would skip some files and process others twice.
 */
#include "cli/ShardSelection.h"

#include <QStringList>

#include <string>

namespace tonaro::cli {

namespace {

uint64_t fnv1a64(const std::string& bytes) {
    uint64_t hash = 14695981039346656037ull;
    // Unsigned, because a negative char would be sign-extended before the xor and give another
    // hash.
    for (unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Lamping and Veach, "A Fast, Minimal Memory, Consistent Hash Algorithm" (2014): a bucket in [0, buckets).
int64_t jumpConsistentHash(uint64_t key, int64_t buckets) {
    int64_t bucket = -1, next = 0;
    while (next < buckets) {
        bucket = next;
        key = key * 2862933555777941757ull + 1;
        // The divisor runs from 1 to 2^31, so the factor is at least 1 and next ends up above
        // bucket: the loop terminates.
        next = static_cast<int64_t>(static_cast<double>(bucket + 1) *
                                    (static_cast<double>(1ll << 31) / static_cast<double>((key >> 33) + 1)));
    }
    return bucket;
}

} // namespace

std::variant<ShardSelection, QString> ShardSelection::parse(const QString& text) {
    const QString problem = QStringLiteral("--shard debe ser K/N con 1 ≤ K ≤ N ≤ %1 (por ejemplo 3/8): %2")
                                .arg(largestCount)
                                .arg(text);
    const QStringList parts = text.split('/');
    if (parts.size() != 2)
        return problem;
    bool indexOk = false, countOk = false;
    const qlonglong index = parts[0].trimmed().toLongLong(&indexOk);
    const qlonglong count = parts[1].trimmed().toLongLong(&countOk);
    if (!indexOk || !countOk || count < 1 || count > largestCount || index < 1 || index > count)
        return problem;
    return ShardSelection{index, count};
}

int64_t ShardSelection::shareOf(const std::filesystem::path& relativePath, int64_t count) {
    // Buckets start at 0 and shares at 1. The count must be at least 1, as parse() ensures.
    return jumpConsistentHash(fnv1a64(relativePath.generic_string()), count) + 1;
}

} // namespace tonaro::cli
