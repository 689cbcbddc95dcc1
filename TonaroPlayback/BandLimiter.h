#pragma once

#include "TonaroPlayback/FrequencyBand.h"
#include "TonaroPlayback/GainRamp.h"

#include <optional>
#include <vector>

namespace tonaro {

// Passes a mono stream either whole or through a band-pass, always delayed by the same `delay()` frames so that
// switching between the two (or between bands) is a short cross-fade without a jump in time or level.
class BandLimiter {
public:
    BandLimiter(double sampleRate, int fadeFrames);

    // The band to pass from now on; none passes everything. Bands beyond the Nyquist frequency are clipped.
    void setBand(std::optional<FrequencyBand> band);
    const std::optional<FrequencyBand>& band() const { return band_; }
    // Frames between a sample going in and its filtered self coming out.
    int delay() const { return (taps_ - 1) / 2; }
    // Appends the filtered `input` to `output`.
    void process(const std::vector<float>& input, std::vector<float>& output);
    // Forgets the past input (as if silence came before).
    void reset();

private:
    float filtered(const std::vector<float>& kernel, const float* window) const;

    double sampleRate_;
    int taps_;
    std::optional<FrequencyBand> band_;
    std::vector<float> kernel_;         // empty: the whole signal, delayed
    std::vector<float> previousKernel_; // what is faded out after a change
    GainRamp crossFade_;
    std::vector<float> history_; // the last taps − 1 input frames, then the block being processed
};

} // namespace tonaro
