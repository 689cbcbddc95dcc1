/*
 * Makes test audio and measures it: one function writes a WAV file from a callback, and the others
 * reduce a run of samples to values a test can compare. The tone measurements are layered:
 * toneRuns() turns the flags of tonePresence() into frame positions, and those flags come from
 * comparing toneAmplitude() of each window with the threshold. Nothing is kept between calls.
 */
#include "SignalProbe.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>

namespace tonaro::testing {

void writeFloatWave(const std::filesystem::path& path, int sampleRate, int channels, int64_t frames,
                    const std::function<float(int64_t frame, int channel)>& sample) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    auto put32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const auto dataBytes = static_cast<uint32_t>(frames * channels * 4);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8 bytes of tag and size: a header of 44 bytes counts as 36.
    put32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(16);
    put16(3); // IEEE float
    put16(static_cast<uint16_t>(channels));
    put32(static_cast<uint32_t>(sampleRate));
    put32(static_cast<uint32_t>(sampleRate * channels * 4));
    put16(static_cast<uint16_t>(channels * 4));
    put16(32);
    out.write("data", 4);
    put32(dataBytes);
    std::vector<float> frame(static_cast<size_t>(channels));
    for (int64_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c)
            frame[static_cast<size_t>(c)] = sample(f, c);
        out.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(channels * 4));
    }
}

double toneAmplitude(std::span<const float> samples, double frequencyHz, double sampleRate) {
    const size_t n = samples.size();
    if (n < 2)
        return 0.0;
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        // The Hann weight falls to zero at both ends, which limits leakage from other frequencies.
        // Its divisor n - 1 is why fewer than two samples return early.
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1));
        const double phase = 2.0 * std::numbers::pi * frequencyHz * static_cast<double>(i) / sampleRate;
        re += w * samples[i] * std::cos(phase);
        im += w * samples[i] * std::sin(phase);
        windowSum += w;
    }
    // A sine of amplitude A correlates to A / 2 times the window's sum, hence the factor 2 and the
    // division.
    return 2.0 * std::hypot(re, im) / windowSum;
}

std::vector<bool> tonePresence(std::span<const float> samples, double frequencyHz, double sampleRate,
                               int64_t windowFrames, double threshold) {
    std::vector<bool> present;
    // An incomplete last window is dropped: 1000 samples in windows of 300 give 3 flags.
    for (size_t start = 0; start + static_cast<size_t>(windowFrames) <= samples.size();
         start += static_cast<size_t>(windowFrames))
        present.push_back(toneAmplitude(samples.subspan(start, static_cast<size_t>(windowFrames)), frequencyHz,
                                        sampleRate) > threshold);
    return present;
}

ToneRuns toneRuns(std::span<const float> samples, double frequencyHz, double sampleRate, int64_t windowFrames,
                  double threshold) {
    ToneRuns runs;
    const auto present = tonePresence(samples, frequencyHz, sampleRate, windowFrames, threshold);
    // Starting from false makes a tone in the first window an onset. A tone that lasts to the end
    // gets no offset, so onsets may outnumber offsets by one.
    bool previous = false;
    for (size_t i = 0; i < present.size(); ++i) {
        const int64_t middle = static_cast<int64_t>(i) * windowFrames + windowFrames / 2;
        if (present[i] && !previous)
            runs.onsets.push_back(middle);
        if (!present[i] && previous)
            runs.offsets.push_back(middle);
        previous = present[i];
    }
    return runs;
}

float largestStep(std::span<const float> samples) {
    float largest = 0.0f;
    for (size_t i = 1; i < samples.size(); ++i)
        largest = std::max(largest, std::abs(samples[i] - samples[i - 1]));
    return largest;
}

} // namespace tonaro::testing
