/*
 * Converts frequencies to vertical positions and back, and scales to stored or displayed names.
 * Both conversions take the bottom of the logarithmic scale from minimumFraction(), which keeps
 * them inverse to each other.
 */
#include "Tonaro/Spectrogram/FrequencyScale.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tonaro {

namespace {

constexpr double logarithmicFloor = 20.0; // Hz

// The bottom of the logarithmic scale as a fraction of Nyquist.
double minimumFraction(double nyquist) {
    if (nyquist <= 0.0)
        return 0.001;
    // A Nyquist of 20000 Hz gives 0.001. The cap keeps the fraction below 1, where the logarithm
    // used as divisor would be zero or negative.
    return std::min(0.5, logarithmicFloor / nyquist);
}

} // namespace

std::string rawValue(FrequencyScale scale) {
    return scale == FrequencyScale::linear ? "linear" : "logarithmic";
}

std::optional<FrequencyScale> frequencyScaleFromRawValue(std::string_view raw) {
    if (raw == "linear")
        return FrequencyScale::linear;
    if (raw == "logarithmic")
        return FrequencyScale::logarithmic;
    return std::nullopt;
}

QString displayName(FrequencyScale scale) {
    return scale == FrequencyScale::linear ? QStringLiteral("Lineal") : QStringLiteral("Logarítmica");
}

double scalePosition(FrequencyScale scale, double frequency, double nyquist) {
    double x = frequency / nyquist;
    if (scale == FrequencyScale::linear)
        return x;
    if (frequency <= 0.0)
        return -std::numeric_limits<double>::infinity();
    double m = minimumFraction(nyquist);
    // Equals the general formula below with m = 0.5.
    if (m == 0.5)
        return std::log(2.0 * x) / std::log(2.0);
    // With Nyquist at 20000 Hz, 200 Hz gives log(10) / log(1000), a third of the way up.
    // Frequencies under the floor come out negative, below the picture.
    return std::log(x / m) / std::log(1.0 / m);
}

double scaleFrequency(FrequencyScale scale, double position, double nyquist) {
    if (scale == FrequencyScale::linear)
        return position * nyquist;
    double m = minimumFraction(nyquist);
    return nyquist * m * std::pow(1.0 / m, position);
}

} // namespace tonaro
