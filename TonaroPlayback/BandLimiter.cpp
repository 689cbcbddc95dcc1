/*
 * Runs each sample through an FIR kernel over a sliding window of past input, or picks the
 * window's middle sample when no band is set. setBand() keeps the old kernel, and process() mixes
 * both outputs until the ramp settles. History carries over between calls, so block sizes do not
 * affect the result.
 */
#include "TonaroPlayback/BandLimiter.h"

#include "TonaroPlayback/BandPassDesign.h"

#include <algorithm>

namespace tonaro {

BandLimiter::BandLimiter(double sampleRate, int fadeFrames)
    : sampleRate_(sampleRate), taps_(BandPassDesign::tapsFor(sampleRate)), crossFade_(fadeFrames, 1.0f),
      history_(static_cast<size_t>(taps_ - 1), 0.0f) {}

void BandLimiter::setBand(std::optional<FrequencyBand> band) {
    // An unchanged band returns early, so the fade is not restarted and the kernel not designed
    // again.
    if (band == band_)
        return;
    band_ = band;
    previousKernel_ = kernel_;
    if (band)
        kernel_ = BandPassDesign::design(band->lowHz, band->highHz, sampleRate_, taps_);
    else
        kernel_.clear();
    crossFade_.jumpTo(0.0f);
    crossFade_.setTarget(1.0f);
}

void BandLimiter::reset() {
    std::fill(history_.begin(), history_.end(), 0.0f);
    history_.resize(static_cast<size_t>(taps_ - 1));
}

float BandLimiter::filtered(const std::vector<float>& kernel, const float* window) const {
    // The middle sample lags by delay() frames, just as the symmetric kernel's output does, so
    // both line up in a cross-fade.
    if (kernel.empty())
        return window[delay()];
    // Eight running sums let the compiler use vector registers without reordering one long sum.
    float sums[8] = {};
    const size_t count = kernel.size();
    size_t j = 0;
    for (; j + 8 <= count; j += 8) {
        for (size_t k = 0; k < 8; ++k)
            sums[k] += kernel[j + k] * window[j + k];
    }
    float total = 0.0f;
    // Takes the coefficients left over from the groups of eight: 1015 taps make 126 groups and 7
    // singles.
    for (; j < count; ++j)
        total += kernel[j] * window[j];
    for (float sum : sums)
        total += sum;
    return total;
}

void BandLimiter::process(const std::vector<float>& input, std::vector<float>& output) {
    const size_t keep = static_cast<size_t>(taps_ - 1);
    history_.insert(history_.end(), input.begin(), input.end());
    const size_t first = output.size();
    output.resize(first + input.size());
    for (size_t i = 0; i < input.size(); ++i) {
        // The window spans taps_ values and ends at input[i]. With 5 taps it holds input i-4 to i,
        // and its middle is i-2.
        const float* window = history_.data() + i;
        float sample = filtered(kernel_, window);
        if (!crossFade_.settled()) {
            const float weight = crossFade_.current();
            sample = weight * sample + (1.0f - weight) * filtered(previousKernel_, window);
            // apply() is used here only to move the ramp on by one frame; the scaled value is
            // discarded.
            float unit = 1.0f;
            crossFade_.apply(std::span<float>(&unit, 1));
        }
        output[first + i] = sample;
    }
    history_.erase(history_.begin(), history_.end() - static_cast<std::ptrdiff_t>(keep));
}

} // namespace tonaro
