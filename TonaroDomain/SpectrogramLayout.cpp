/*
 * Converts bin and column indices to hertz and seconds, and hertz back to a bin, with the last bin
 * exactly at the Nyquist frequency.
 */
#include "TonaroDomain/SpectrogramLayout.h"

#include <algorithm>
#include <cmath>

namespace tonaro {

double SpectrogramLayout::frequency(int64_t bin) const {
    if (binCount < 2)
        return 0.0;
    return sampleRate * 0.5 * static_cast<double>(bin) / static_cast<double>(binCount - 1);
}

int64_t SpectrogramLayout::bin(double frequency) const {
    double nyquist = nyquistFrequency();
    // Written negated so that a NaN rate also returns 0, before the division.
    if (!(nyquist > 0.0))
        return 0;
    auto rounded = static_cast<int64_t>(std::round(static_cast<double>(binCount - 1) * frequency / nyquist));
    return std::clamp<int64_t>(rounded, 0, std::max<int64_t>(binCount - 1, 0));
}

double SpectrogramLayout::time(int64_t column) const {
    if (columnCount < 1)
        return 0.0;
    // Four columns over 8 seconds put column 0 at 1 second.
    return (static_cast<double>(column) + 0.5) / static_cast<double>(columnCount) * duration;
}

} // namespace tonaro
