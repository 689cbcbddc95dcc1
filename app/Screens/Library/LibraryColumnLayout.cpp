/*
 * Computes column widths on demand from the fixed ranges and the available width, the only state
 * kept.
 */
#include "app/Screens/Library/LibraryColumnLayout.h"

#include <algorithm>

namespace tonaro {

void LibraryColumnLayout::setAvailableWidth(qreal width) {
    // qFuzzyCompare is unreliable against zero, the initial width, so both sides are shifted by 1.
    if (qFuzzyCompare(width + 1, availableWidth_ + 1))
        return;
    availableWidth_ = width;
    emit layoutChanged();
}

qreal LibraryColumnLayout::totalWidth() const {
    qreal total = 0;
    for (int column = 0; column < static_cast<int>(ranges.size()); ++column)
        total += widthOf(column, availableWidth_);
    return total;
}

qreal LibraryColumnLayout::widthOf(int column) const {
    return widthOf(column, availableWidth_);
}

qreal LibraryColumnLayout::widthOf(int column, qreal availableWidth) {
    if (column < 0 || column >= static_cast<int>(ranges.size()))
        return 0;
    qreal least = 0;
    qreal growth = 0;
    for (const Range& range : ranges) {
        least += range.least;
        growth += range.greatest - range.least;
    }
    const Range& range = ranges[static_cast<size_t>(column)];
    // The least widths sum to 738 and the growth to 240, so a width of 858 gives share 0.5 and a
    // first column of 230. Clamping holds columns within their ranges.
    const qreal share = std::clamp((availableWidth - least) / growth, qreal(0), qreal(1));
    return range.least + share * (range.greatest - range.least);
}

} // namespace tonaro
