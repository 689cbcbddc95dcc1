/*
 * Turns seconds and hertz into fractions of the visible picture and back. The viewport's limits
 * are fractions of the whole duration and of the whole frequency scale, so a value is first placed
 * on the whole and then within the view.
 */
#include "Tonaro/Spectrogram/SpectrogramCoordinateMapper.h"

namespace tonaro {

std::pair<double, double> SpectrogramCoordinateMapper::visibleTimeRange() const {
    return {viewport.timeStart * duration, viewport.timeEnd * duration};
}

double SpectrogramCoordinateMapper::xFraction(double seconds) const {
    if (duration <= 0.0)
        return 0.0;
    // With a duration of 100 s and a view from 0.2 to 0.6, 30 s gives (0.3 − 0.2) / 0.4 = 0.25.
    // The two ends of the view must differ.
    return (seconds / duration - viewport.timeStart) / (viewport.timeEnd - viewport.timeStart);
}

double SpectrogramCoordinateMapper::time(double x) const {
    return (viewport.timeStart + x * (viewport.timeEnd - viewport.timeStart)) * duration;
}

std::pair<double, double> SpectrogramCoordinateMapper::visibleFrequencyRange() const {
    return {scaleFrequency(scale, viewport.frequencyStart, nyquist),
            scaleFrequency(scale, viewport.frequencyEnd, nyquist)};
}

double SpectrogramCoordinateMapper::yFraction(double hertz) const {
    if (nyquist <= 0.0)
        return 0.0;
    // A logarithm has no finite value at or below 0 Hz, so such input never reaches scalePosition.
    if (scale == FrequencyScale::logarithmic && hertz <= 0.0)
        return -1.0;
    double position = scalePosition(scale, hertz, nyquist);
    return (position - viewport.frequencyStart) / (viewport.frequencyEnd - viewport.frequencyStart);
}

double SpectrogramCoordinateMapper::frequency(double y) const {
    return scaleFrequency(
        scale, viewport.frequencyStart + y * (viewport.frequencyEnd - viewport.frequencyStart), nyquist);
}

} // namespace tonaro
