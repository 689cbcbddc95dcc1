/*
 * Builds the kernel in two passes: ideal responses shaped by a Kaiser window, then a scaling by
 * the gain measured at the middle of the band. Everything is computed in double and narrowed to
 * float at the end.
 */
#include "TonaroPlayback/BandPassDesign.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tonaro::BandPassDesign {
namespace {

// The modified Bessel function of the first kind, order 0, by its power series.
double besselI0(double x) {
    // Each term is the previous one times (x / 2k)², which avoids factorials. The loop ends once a
    // term no longer matters to the sum, or after 49 terms.
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-12)
            break;
    }
    return sum;
}

// An ideal low-pass at `cutoff` (a fraction of the sample rate) sampled `offset` frames from its centre.
double lowPass(double cutoff, double offset) {
    if (cutoff <= 0.0)
        return 0.0;
    // The limit of the sine quotient at the centre, where the formula below would divide by zero.
    if (offset == 0.0)
        return 2.0 * cutoff;
    return std::sin(2.0 * std::numbers::pi * cutoff * offset) / (std::numbers::pi * offset);
}

} // namespace

int tapsFor(double sampleRate) {
    // At 44100 Hz this gives 1014, made odd as 1015, for a delay of 507 frames. Low rates get at
    // least 31.
    const int taps = std::max(31, static_cast<int>(sampleRate * 0.023));
    return taps | 1;
}

std::vector<float> design(double lowHz, double highHz, double sampleRate, int taps) {
    taps = std::max(3, taps | 1);
    const double nyquist = sampleRate * 0.5;
    const double low = std::clamp(lowHz, 0.0, nyquist) / sampleRate;
    const bool passesTop = highHz >= nyquist;
    const double high = std::clamp(highHz, 0.0, nyquist) / sampleRate;
    const double beta = 8.6;
    const double centre = (taps - 1) / 2.0;
    std::vector<double> kernel(static_cast<size_t>(taps));
    for (int n = 0; n < taps; ++n) {
        const double offset = n - centre;
        const double ratio = offset / centre;
        // The window is 1 at the centre and smallest at both ends. The max() stops rounding from
        // putting a negative number under the root.
        const double window = besselI0(beta * std::sqrt(std::max(0.0, 1.0 - ratio * ratio))) / besselI0(beta);
        // With the top open, a unit impulse passes everything and subtracting the low-pass leaves
        // a high-pass. The exact comparison with 0.0 works because an odd length makes the centre
        // a whole number.
        const double ideal = (passesTop ? (offset == 0.0 ? 1.0 : 0.0) : lowPass(high, offset)) - lowPass(low, offset);
        kernel[static_cast<size_t>(n)] = ideal * window;
    }
    // Normalise the gain at the band's centre to exactly 1.
    const double centreFrequency = passesTop ? (low + 0.5) / 2.0 : (low + high) / 2.0;
    double re = 0.0;
    double im = 0.0;
    for (int n = 0; n < taps; ++n) {
        const double phase = 2.0 * std::numbers::pi * centreFrequency * (n - centre);
        re += kernel[static_cast<size_t>(n)] * std::cos(phase);
        im += kernel[static_cast<size_t>(n)] * std::sin(phase);
    }
    const double gain = std::hypot(re, im);
    std::vector<float> result(kernel.size());
    for (size_t n = 0; n < kernel.size(); ++n)
        result[n] = static_cast<float>(gain > 0.0 ? kernel[n] / gain : kernel[n]);
    return result;
}

} // namespace tonaro::BandPassDesign
