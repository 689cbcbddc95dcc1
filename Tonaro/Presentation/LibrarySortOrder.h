#pragma once

#include "Tonaro/Presentation/LibraryRow.h"
#include "Tonaro/Presentation/TextCollator.h"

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

// A stable sort: the first descriptor decides, later ones break ties, equal rows keep their order.
void sortLibraryRows(std::vector<LibraryRow>& rows, const LibrarySortOrder& order, const TextCollator& collator);

} // namespace tonaro
