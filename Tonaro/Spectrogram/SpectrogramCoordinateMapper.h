#pragma once

#include "Tonaro/Spectrogram/FrequencyScale.h"
#include "TonaroDomain/SpectrogramViewport.h"

#include <utility>

namespace tonaro {

// Converts between screen fractions (x 0 at the left, y 0 at the bottom of the picture), seconds and hertz
// for one view of the spectrogram. The shaders, axes, markers and readout all place things by these formulas.
struct SpectrogramCoordinateMapper {
    SpectrogramViewport viewport;
    FrequencyScale scale = FrequencyScale::linear;
    double nyquist = 22050.0; // Hz
    double duration = 0.0;    // seconds

    // (start, end) in seconds.
    std::pair<double, double> visibleTimeRange() const;
    // Screen x of a time; 0 when there is no duration.
    double xFraction(double seconds) const;
    double time(double xFraction) const;
    // (low, high) in Hz.
    std::pair<double, double> visibleFrequencyRange() const;
    // Screen y of a frequency; 0 without a Nyquist frequency, −1 for a frequency ≤ 0 on the logarithmic
    // scale. Values outside 0…1 lie outside the visible band.
    double yFraction(double frequency) const;
    double frequency(double yFraction) const;

    friend bool operator==(const SpectrogramCoordinateMapper&, const SpectrogramCoordinateMapper&) = default;
};

} // namespace tonaro
