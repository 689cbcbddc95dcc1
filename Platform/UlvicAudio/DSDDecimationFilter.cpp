/*
 * Designs a low-pass filter for one DSD rate, then folds it into lookup tables so that an output
 * costs one table read per input byte. The constructor computes the taps in double, scales them to
 * a sum of 1, and stores the signed tap sums of all byte values for each byte offset. output()
 * adds one entry per table, oldest byte first.
 */
#include "UlvicAudio/DSDDecimationFilter.h"

#include <cmath>
#include <numbers>

namespace ulvic {

namespace {

constexpr double passBandEdgeHz = 24000.0;
constexpr double stopBandAttenuationDecibels = 125.0;

// Sums the power series of the modified Bessel function I0 until a term is too small to change a
// double.
double besselI0(double x) {
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 64; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-17)
            break;
    }
    return sum;
}

// Plain division rounds towards zero; -9 by 8 must give -2 here, not -1.
int floorDivide(int value, int divisor) {
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

} // namespace

DSDDecimationFilter::DSDDecimationFilter(int64_t dsdSampleRate) {
    const double rate = static_cast<double>(dsdSampleRate);
    const double stopBandEdge = rate / 16.0; // half the output rate
    // Below a DSD rate of 768 kHz the pass band shrinks, so a transition band remains.
    const double passBandEdge = std::min(passBandEdgeHz, stopBandEdge * 0.5);
    const double cutoff = (passBandEdge + stopBandEdge) / 2.0 / rate; // cycles per sample
    const double transition = 2.0 * std::numbers::pi * (stopBandEdge - passBandEdge) / rate;
    const double attenuation = stopBandAttenuationDecibels;
    const double beta = 0.1102 * (attenuation - 8.7);
    const int order = static_cast<int>(std::ceil((attenuation - 8.0) / (2.285 * transition)));
    // At 2822400 Hz the order is 151, so half is 76 and there are 153 taps.
    const int half = order / 2 + 1; // M: taps run from -M to M

    taps_.resize(static_cast<std::size_t>(2 * half + 1));
    double sum = 0.0;
    for (int i = -half; i <= half; ++i) {
        const double ratio = static_cast<double>(i) / half;
        const double window = besselI0(beta * std::sqrt(std::max(0.0, 1.0 - ratio * ratio))) / besselI0(beta);
        const double x = 2.0 * std::numbers::pi * cutoff * i;
        const double sinc = i == 0 ? 2.0 * cutoff : std::sin(x) / (std::numbers::pi * i);
        const double tap = sinc * window;
        taps_[static_cast<std::size_t>(i + half)] = tap;
        sum += tap;
    }
    for (auto& tap : taps_)
        tap /= sum;

    // With half = 76 the offsets run from -10 to 9, which makes 20 tables.
    firstOffset_ = floorDivide(-half, 8);
    lastOffset_ = floorDivide(half, 8);
    tables_.resize(static_cast<std::size_t>(lastOffset_ - firstOffset_ + 1));
    for (int d = firstOffset_; d <= lastOffset_; ++d) {
        auto& table = tables_[static_cast<std::size_t>(d - firstOffset_)];
        for (int byte = 0; byte < 256; ++byte) {
            double value = 0.0;
            for (int bit = 0; bit < 8; ++bit) {
                const int i = 8 * d + bit;
                // The outer bytes are only partly covered: at d = -10, bits 0 to 3 fall before tap
                // -76.
                if (i < -half || i > half)
                    continue;
                const bool set = (byte >> (7 - bit)) & 1;
                value += (set ? 1.0 : -1.0) * taps_[static_cast<std::size_t>(i + half)];
            }
            table[static_cast<std::size_t>(byte)] = static_cast<float>(value);
        }
        // Differs from byte 0, which stands for eight samples of -1.
        table[absentByte] = 0.0f;
    }
}

} // namespace ulvic
