/*
 * Holds a spectrogram's levels in one flat array, sized once from the layout, and fills it as
 * chunks of columns arrive. apply checks a chunk against the array before copying and then
 * advances filledColumnCount, from which fillFraction reports progress.
 */
#include "TonaroDomain/Spectrogram.h"

#include <algorithm>

namespace tonaro {

namespace {
size_t cellCount(const SpectrogramLayout& layout) {
    // Without this check a negative count would turn into a huge size_t and a failed allocation.
    if (layout.columnCount < 1 || layout.binCount < 1)
        return 0;
    return static_cast<size_t>(layout.columnCount) * static_cast<size_t>(layout.binCount);
}
} // namespace

Spectrogram::Spectrogram(const SpectrogramLayout& layout, float fillValue)
    : layout(layout), values(cellCount(layout), fillValue) {}

Spectrogram::Spectrogram(const SpectrogramLayout& layout, std::vector<float> values)
    : layout(layout), values(std::move(values)), filledColumnCount(layout.columnCount) {}

void Spectrogram::apply(const SpectrogramChunk& chunk) {
    if (chunk.startColumn < 0 || layout.binCount < 1)
        return;
    // Compare in unsigned sizes so a huge start column cannot overflow the product.
    auto start = static_cast<size_t>(chunk.startColumn);
    auto bins = static_cast<size_t>(layout.binCount);
    // In a matrix of 10 columns, start 11 is refused here; start 10 passes but leaves no room, so
    // the next check lets only an empty chunk through.
    if (start > values.size() / bins)
        return;
    size_t offset = start * bins;
    if (chunk.values.size() > values.size() - offset)
        return;
    std::copy(chunk.values.begin(), chunk.values.end(), values.begin() + static_cast<std::ptrdiff_t>(offset));
    // Taking the maximum keeps a chunk that arrives late for earlier columns from lowering the
    // count.
    filledColumnCount = std::max(filledColumnCount, chunk.startColumn + chunk.columnCount);
}

float Spectrogram::value(int64_t column, int64_t bin) const {
    if (column < 0 || column >= layout.columnCount || bin < 0 || bin >= layout.binCount)
        return emptyValue;
    return values[static_cast<size_t>(column * layout.binCount + bin)];
}

double Spectrogram::fillFraction() const {
    if (layout.columnCount < 1)
        return 0.0;
    return static_cast<double>(filledColumnCount) / static_cast<double>(layout.columnCount);
}

} // namespace tonaro
