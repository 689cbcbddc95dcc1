#include "TonaroDomain/SpectrogramViewport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace tonaro {

namespace {

constexpr double minimumSpan = SpectrogramViewport::minimumSpan;

// Works on start and span so that an operation which keeps the span (panning) cannot change it by rounding.
std::pair<double, double> clampSpan(double start, double span) {
    double newStart;
    // The negated comparison also catches a NaN span and treats it like an empty one.
    if (!(span > minimumSpan)) {
        span = minimumSpan;
        newStart = start <= 0.0 ? 0.0 : std::min(start, 1.0 - minimumSpan);
        if (std::isnan(newStart))
            newStart = 0.0;
    } else if (span > 1.0) {
        span = 1.0;
        newStart = 0.0;
    } else {
        newStart = std::clamp(start, 0.0, 1.0 - span);
    }
    return {newStart, newStart + span};
}

std::pair<double, double> clampAxis(double start, double end) {
    return clampSpan(start, end - start);
}

std::pair<double, double> zoomAxis(double start, double end, double factor, double anchor) {
    double span = end - start;
    double newSpan = span / factor;
    if (!(newSpan > minimumSpan))
        newSpan = minimumSpan;
    else if (newSpan > 1.0)
        newSpan = 1.0;
    double newStart = start + anchor * span - anchor * newSpan;
    return clampSpan(newStart, newSpan);
}

} // namespace

SpectrogramViewport SpectrogramViewport::clamped() const {
    auto [t0, t1] = clampAxis(timeStart, timeEnd);
    auto [f0, f1] = clampAxis(frequencyStart, frequencyEnd);
    return {t0, t1, f0, f1};
}

SpectrogramViewport SpectrogramViewport::zoomingTime(double factor, double anchor) const {
    auto [t0, t1] = zoomAxis(timeStart, timeEnd, factor, anchor);
    auto [f0, f1] = clampAxis(frequencyStart, frequencyEnd);
    return {t0, t1, f0, f1};
}

SpectrogramViewport SpectrogramViewport::zoomingFrequency(double factor, double anchor) const {
    auto [t0, t1] = clampAxis(timeStart, timeEnd);
    auto [f0, f1] = zoomAxis(frequencyStart, frequencyEnd, factor, anchor);
    return {t0, t1, f0, f1};
}

SpectrogramViewport SpectrogramViewport::panning(double dx, double dy) const {
    // A shift that is not a finite number would turn the window into NaN: it counts as no shift.
    double timeShift = std::isfinite(dx) ? dx * (timeEnd - timeStart) : 0.0;
    double frequencyShift = std::isfinite(dy) ? dy * (frequencyEnd - frequencyStart) : 0.0;
    auto [t0, t1] = clampSpan(timeStart + timeShift, timeEnd - timeStart);
    auto [f0, f1] = clampSpan(frequencyStart + frequencyShift, frequencyEnd - frequencyStart);
    return {t0, t1, f0, f1};
}

std::size_t SpectrogramViewportHash::operator()(const SpectrogramViewport& viewport) const {
    std::hash<double> hash;
    std::size_t seed = 0;
    for (double field :
         {viewport.timeStart, viewport.timeEnd, viewport.frequencyStart, viewport.frequencyEnd})
        seed ^= hash(field) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}

} // namespace tonaro
