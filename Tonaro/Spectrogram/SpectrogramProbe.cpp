/*
 * Reads the level under a screen point: the mapper turns the point into time and frequency, and
 * the layout's figures turn those into a column and a bin.
 */
#include "Tonaro/Spectrogram/SpectrogramProbe.h"

#include <algorithm>
#include <cmath>

namespace tonaro {

std::optional<SpectrogramProbe> SpectrogramProbe::at(double x, double y,
                                                     const SpectrogramCoordinateMapper& mapper,
                                                     const Spectrogram& spectrogram) {
    const SpectrogramLayout& layout = spectrogram.layout;
    // The negated comparison also refuses a NaN duration.
    if (layout.columnCount < 1 || !(layout.duration > 0.0))
        return std::nullopt;
    double frequency = mapper.frequency(y);
    double time = mapper.time(x);
    // With 1000 columns over 200 s, 50.5 s gives 252.5 and so column 252; 200 s gives 1000,
    // clamped to 999.
    double scaled = static_cast<double>(layout.columnCount) * time / layout.duration;
    // Clamp in floating point first: a huge or NaN time must not reach the integer conversion.
    scaled = std::isnan(scaled) ? 0.0 : std::clamp(scaled, 0.0, static_cast<double>(layout.columnCount - 1));
    auto column = static_cast<int64_t>(scaled);
    if (column >= spectrogram.filledColumnCount)
        return std::nullopt;
    if (!std::isfinite(frequency))
        return std::nullopt;
    // The clamp affects only the bin lookup; the reading keeps the frequency as computed.
    int64_t bin = layout.bin(std::clamp(frequency, -1e12, 1e12));
    return SpectrogramProbe{time, frequency, spectrogram.value(column, bin)};
}

} // namespace tonaro
