#pragma once

#include <cstdint>

namespace tonaro {

// Shape and scale of a spectrogram: columns over time, bins from 0 Hz to the Nyquist frequency.
struct SpectrogramLayout {
    int64_t columnCount = 0;
    int64_t binCount = 0;
    double sampleRate = 0.0; // Hz
    double duration = 0.0;   // seconds spanned by the columns

    double nyquistFrequency() const { return sampleRate * 0.5; }
    // Hz of bin b; 0 when there are fewer than two bins.
    double frequency(int64_t bin) const;
    // Nearest bin (halves away from zero), clamped into 0…binCount−1. Needs a finite frequency.
    int64_t bin(double frequency) const;
    // Seconds at the centre of column c.
    double time(int64_t column) const;

    friend bool operator==(const SpectrogramLayout&, const SpectrogramLayout&) = default;
};

} // namespace tonaro
