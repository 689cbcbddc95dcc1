#pragma once

#include "TonaroDomain/Spectrogram.h"

#include <cstdint>
#include <functional>

namespace tonaro::testing {

// A spectrogram built directly from a level rule: level(column, frequency in Hz) → dB.
inline Spectrogram syntheticSpectrogram(int64_t columnCount, int64_t binCount, double sampleRate,
                                        const std::function<float(int64_t, double)>& level) {
    SpectrogramLayout layout{columnCount, binCount, sampleRate, static_cast<double>(columnCount) * 0.05};
    std::vector<float> values(static_cast<size_t>(columnCount * binCount));
    for (int64_t c = 0; c < columnCount; ++c) {
        for (int64_t b = 0; b < binCount; ++b)
            values[static_cast<size_t>(c * binCount + b)] = level(c, layout.frequency(b));
    }
    return Spectrogram(layout, std::move(values));
}

// Flat at `below` dB up to cutoffHz and at `above` dB from there on, in every column (2048 points: 1025
// bins).
inline Spectrogram brickWall(double cutoffHz, double sampleRate = 44100, int64_t columns = 64,
                             float below = -40, float above = -140) {
    return syntheticSpectrogram(columns, 1025, sampleRate,
                                [=](int64_t, double f) { return f < cutoffHz ? below : above; });
}

} // namespace tonaro::testing
