#pragma once

#include "TonaroDomain/SpectrogramChunk.h"
#include "TonaroDomain/SpectrogramLayout.h"

#include <cstdint>
#include <vector>

namespace tonaro {

// The whole spectrogram matrix, column-major: the level of (column c, bin b) is values[c × binCount + b], in dB
// clipped to −200…+40, −200 marking a cell not yet computed.
struct Spectrogram {
    static constexpr float emptyValue = -200.0f;

    SpectrogramLayout layout;
    std::vector<float> values;
    int64_t filledColumnCount = 0;

    Spectrogram() = default;
    // Every cell equal to fillValue, nothing filled yet.
    Spectrogram(const SpectrogramLayout& layout, float fillValue);
    // A complete matrix; values.size() must be columnCount × binCount.
    Spectrogram(const SpectrogramLayout& layout, std::vector<float> values);

    // Copies the chunk in; ignored when it would start before 0 or run past the end.
    void apply(const SpectrogramChunk& chunk);
    // −200 outside the matrix.
    float value(int64_t column, int64_t bin) const;
    bool isComplete() const { return filledColumnCount >= layout.columnCount; }
    double fillFraction() const;

    friend bool operator==(const Spectrogram&, const Spectrogram&) = default;
};

} // namespace tonaro
