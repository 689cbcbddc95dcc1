#pragma once

#include "Tonaro/Spectrogram/SpectrogramCoordinateMapper.h"
#include "TonaroDomain/Spectrogram.h"

#include <optional>

namespace tonaro {

// The reading under the pointer: the pointer's own time and frequency (not the cell's centre) and the level
// of the cell there.
struct SpectrogramProbe {
    double time = 0.0;      // seconds
    double frequency = 0.0; // Hz
    float decibels = 0.0f;

    // Nothing when the spectrogram is empty or the column under x has not been analysed yet.
    static std::optional<SpectrogramProbe> at(double x, double y, const SpectrogramCoordinateMapper& mapper,
                                              const Spectrogram& spectrogram);

    friend bool operator==(const SpectrogramProbe&, const SpectrogramProbe&) = default;
};

} // namespace tonaro
