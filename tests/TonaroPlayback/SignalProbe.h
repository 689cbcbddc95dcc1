#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

namespace tonaro::testing {

// Writes a 32-bit float WAV file of `frames` frames whose sample for (frame, channel) is `sample`.
void writeFloatWave(const std::filesystem::path& path, int sampleRate, int channels, int64_t frames,
                    const std::function<float(int64_t frame, int channel)>& sample);

// The amplitude of a sine at `frequencyHz` within `samples` (Goertzel, Hann-windowed): 0.5 for a full
// window of a sine of amplitude 0.5.
double toneAmplitude(std::span<const float> samples, double frequencyHz, double sampleRate);

// Where a tone at `frequencyHz` is present: for each window of `windowFrames` frames, whether its amplitude
// exceeds `threshold`.
std::vector<bool> tonePresence(std::span<const float> samples, double frequencyHz, double sampleRate,
                               int64_t windowFrames, double threshold);

// The frame where each run of presence starts (its first window's middle), and where each ends.
struct ToneRuns {
    std::vector<int64_t> onsets;
    std::vector<int64_t> offsets;
};
ToneRuns toneRuns(std::span<const float> samples, double frequencyHz, double sampleRate, int64_t windowFrames,
                  double threshold);

// The largest difference between neighbouring samples.
float largestStep(std::span<const float> samples);

} // namespace tonaro::testing
