#pragma once

#include "Tonaro/Presentation/LibraryRow.h"
#include "Tonaro/Presentation/TextCollator.h"

#include <cstddef>
#include <vector>

namespace tonaro {

// One key of the results table's sort order. Text fields sort naturally and case-insensitively in the locale.
struct LibrarySortDescriptor {
    enum class Field {
        categoryOrder,
        fileName,
        folder,
        codec,
        bitrateKbps,
        sampleRate,
        cutoffHertz,
        holeRatio,
        verdictTitle,
        isSuspicious,
        path
    };
    Field field = Field::categoryOrder;
    bool ascending = true;
    friend bool operator==(const LibrarySortDescriptor&, const LibrarySortDescriptor&) = default;
};

using LibrarySortOrder = std::vector<LibrarySortDescriptor>;

// By category, lossless first and rows without category last.
inline LibrarySortOrder defaultLibrarySortOrder() {
    return {LibrarySortDescriptor{}};
}

// Negative, zero or positive as `a` goes before, with or after `b`: the first descriptor decides, later ones
// break ties.
int compareLibraryRows(const LibraryRow& a, const LibraryRow& b, const LibrarySortOrder& order,
                       const TextCollator& collator);

// A stable sort: the first descriptor decides, later ones break ties, equal rows keep their order.
void sortLibraryRows(std::vector<LibraryRow>& rows, const LibrarySortOrder& order,
                     const TextCollator& collator);

// The same order over positions in `rows`, without moving a row; equal rows go by position, so indexes taken
// in arrival order sort exactly as sortLibraryRows sorts the rows.
void sortLibraryRowIndexes(std::vector<size_t>& indexes, const std::vector<LibraryRow>& rows,
                           const LibrarySortOrder& order, const TextCollator& collator);

} // namespace tonaro
