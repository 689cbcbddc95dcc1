#include "TonaroDSP/Resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tonaro::Resampler {

namespace {

// Table steps per input sample; the kernel is read between steps by linear interpolation.
constexpr int tableResolution = 512;
// Kaiser window shape: about 80 dB of stop-band attenuation.
constexpr double kaiserBeta = 8.0;
// The low-pass edge against the output's Nyquist frequency: the transition band ends just below it, so
// little folds back into the top of the common band.
constexpr double cutoffFraction = 0.94;

double besselI0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50 && term > 1e-12 * sum; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

} // namespace

std::vector<float> downsample(std::span<const float> input, double inputRate, double outputRate) {
    if (!(inputRate > 0.0) || !(outputRate > 0.0) || outputRate > inputRate)
        return {};
    if (outputRate == inputRate)
        return {input.begin(), input.end()};

    const double ratio = outputRate / inputRate;  // < 1
    const double cutoff = ratio * cutoffFraction; // cycles per two input samples
    // The kernel in input samples: c·sinc(c·d) under a Kaiser window reaching to ±reach.
    const double reach = halfWidth / ratio;
    const auto tableSize = static_cast<size_t>(std::ceil(reach * tableResolution)) + 2;
    std::vector<float> kernel(tableSize);
    const double normaliser = besselI0(kaiserBeta);
    for (size_t step = 0; step < tableSize; ++step) {
        const double distance = double(step) / tableResolution;
        const double x = cutoff * distance;
        const double sinc = x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
        const double position = distance / reach;
        const double window =
            position >= 1.0 ? 0.0 : besselI0(kaiserBeta * std::sqrt(1.0 - position * position)) / normaliser;
        kernel[step] = static_cast<float>(cutoff * sinc * window);
    }

    const auto inputCount = static_cast<int64_t>(input.size());
    const auto outputCount = static_cast<int64_t>(std::floor(double(inputCount) * ratio));
    std::vector<float> output(size_t(std::max<int64_t>(0, outputCount)));
    for (int64_t j = 0; j < outputCount; ++j) {
        const double centre = double(j) / ratio;
        const int64_t first = std::max<int64_t>(0, static_cast<int64_t>(std::ceil(centre - reach)));
        const int64_t last = std::min(inputCount - 1, static_cast<int64_t>(std::floor(centre + reach)));
        double sum = 0.0;
        for (int64_t i = first; i <= last; ++i) {
            const double position = std::abs(centre - double(i)) * tableResolution;
            const auto step = static_cast<size_t>(position);
            if (step + 1 >= tableSize)
                continue;
            const double fraction = position - double(step);
            const double weight = kernel[step] + (kernel[step + 1] - kernel[step]) * fraction;
            sum += weight * input[size_t(i)];
        }
        output[size_t(j)] = static_cast<float>(sum);
    }
    return output;
}

} // namespace tonaro::Resampler
