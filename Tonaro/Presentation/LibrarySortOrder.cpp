/*
 * Orders library rows by a list of sort keys. One field is compared at a time, the row comparison
 * walks the keys until one differs, and both sorts derive their less-than test from its sign. One
 * sort moves the rows themselves; the other rearranges positions and reads the rows through them,
 * so each index must be valid for the rows passed in.
 */
#include "Tonaro/Presentation/LibrarySortOrder.h"

#include "Tonaro/Presentation/ValueFormatting.h"

#include <algorithm>
#include <cmath>

namespace tonaro {

namespace {

// Needs only the less-than operator and avoids subtraction, which could overflow for 64-bit
// values.
template <class T> int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// NaN sorts first, so the comparison stays a strict weak order whatever the values.
int threeWay(double a, double b) {
    // The bool arguments select the template above, so this does not recurse. NaN against 5.0
    // compares false with true and gives -1; two NaNs give 0.
    if (std::isnan(a) || std::isnan(b))
        return threeWay(!std::isnan(a), !std::isnan(b));
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareField(const LibraryRow& a, const LibraryRow& b, LibrarySortDescriptor::Field field,
                 const TextCollator& collator) {
    using Field = LibrarySortDescriptor::Field;
    switch (field) {
    case Field::categoryOrder:
        return threeWay(a.categoryOrder(), b.categoryOrder());
    case Field::fileName:
        return collator.compare(a.fileName, b.fileName);
    case Field::folder:
        return collator.compare(a.folder, b.folder);
    case Field::codec:
        return collator.compare(a.codec, b.codec);
    case Field::bitrateKbps:
        return threeWay(a.bitrateKbps, b.bitrateKbps);
    case Field::sampleRate:
        return threeWay(a.sampleRate, b.sampleRate);
    case Field::cutoffHertz:
        return threeWay(a.cutoffHertz, b.cutoffHertz);
    case Field::holeRatio:
        return threeWay(a.holeRatio, b.holeRatio);
    case Field::verdictTitle:
        return collator.compare(a.verdictTitle, b.verdictTitle);
    // False orders before true, so ascending puts the rows that are not suspicious first.
    case Field::isSuspicious:
        return threeWay(a.isSuspicious, b.isSuspicious);
    case Field::path:
        return collator.compare(displayPath(a.id), displayPath(b.id));
    }
    // Reached only by a value outside the enumeration, which then counts as a tie.
    return 0;
}

} // namespace

int compareLibraryRows(const LibraryRow& a, const LibraryRow& b, const LibrarySortOrder& order,
                       const TextCollator& collator) {
    for (const LibrarySortDescriptor& descriptor : order) {
        const int comparison = compareField(a, b, descriptor.field, collator);
        // A tie moves on to the next key. With codec ascending, then bitrate descending, rows of
        // equal codec with 320 and 128 compare as 1, negated to -1, so 320 comes first. Negation
        // also moves NaN to the end.
        if (comparison != 0)
            return descriptor.ascending ? comparison : -comparison;
    }
    // An empty order ends here too, making all rows equal.
    return 0;
}

void sortLibraryRows(std::vector<LibraryRow>& rows, const LibrarySortOrder& order,
                     const TextCollator& collator) {
    std::stable_sort(rows.begin(), rows.end(), [&](const LibraryRow& a, const LibraryRow& b) {
        return compareLibraryRows(a, b, order, collator) < 0;
    });
}

void sortLibraryRowIndexes(std::vector<size_t>& indexes, const std::vector<LibraryRow>& rows,
                           const LibrarySortOrder& order, const TextCollator& collator) {
    // std::sort does not keep equal elements in order, so the position settles ties, ascending
    // even under a descending key: equal rows 2 and 5 stay 2, 5.
    std::sort(indexes.begin(), indexes.end(), [&](size_t a, size_t b) {
        const int comparison = compareLibraryRows(rows[a], rows[b], order, collator);
        return comparison != 0 ? comparison < 0 : a < b;
    });
}

} // namespace tonaro
