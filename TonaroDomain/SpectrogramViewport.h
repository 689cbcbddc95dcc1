#pragma once

#include <cstddef>

namespace tonaro {

// The visible window onto the spectrogram: a time range as fractions of the duration and a frequency range as
// positions on the current frequency scale (0 bottom, 1 top). Every operation returns a clamped window: on
// each axis the span lies in 0.002…1 (at most 500-fold magnification) and the start in 0…1 − span.
struct SpectrogramViewport {
    static constexpr double minimumSpan = 0.002;

    double timeStart = 0.0;
    double timeEnd = 1.0;
    double frequencyStart = 0.0;
    double frequencyEnd = 1.0;

    static SpectrogramViewport full() { return {}; }
    bool isFull() const { return *this == full(); }

    SpectrogramViewport clamped() const;
    // A factor above 1 zooms in; `anchor` (0…1 within the visible window) stays in place unless clamping
    // moves the window back inside the whole.
    SpectrogramViewport zoomingTime(double factor, double anchor) const;
    SpectrogramViewport zoomingFrequency(double factor, double anchor) const;
    // Shifts by fractions of the current spans; the window stops at the edges.
    SpectrogramViewport panning(double dx, double dy) const;

    friend bool operator==(const SpectrogramViewport&, const SpectrogramViewport&) = default;
};

struct SpectrogramViewportHash {
    std::size_t operator()(const SpectrogramViewport& viewport) const;
};

} // namespace tonaro
