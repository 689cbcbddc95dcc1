#pragma once

// Header-only signals for comparing files: noise whose level rises and falls like music, so that copies of it
// line up in one place only and unrelated pieces in none.

#include "support/EncodedFixtures.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>

namespace tonaro::testing {

// Full-band white noise under a slow irregular swell (two sines of unrelated periods set by `seed`),
// quantised to 16 bits; every channel carries the same samples, so the mix equals any one channel.
inline TestSignal swellingNoise(int sampleRate, double seconds, unsigned seed, int channelCount = 2) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::uniform_real_distribution<double> period(0.3, 1.7);
    const double first = period(generator), second = period(generator) * 2.3;
    const auto frames = static_cast<std::size_t>(std::llround(seconds * sampleRate));
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double swell = 0.55 + 0.45 * std::sin(2.0 * std::numbers::pi * t / first) *
                                        std::sin(2.0 * std::numbers::pi * t / second + 1.0);
        samples[i] = static_cast<float>(std::lround(0.4 * swell * noise(generator) * 32767.0) / 32768.0);
    }
    TestSignal signal;
    signal.sampleRate = sampleRate;
    signal.channels.assign(static_cast<std::size_t>(channelCount), samples);
    return signal;
}

// The signal with `frames` frames of silence in front.
inline TestSignal delayedSignal(TestSignal signal, int64_t frames) {
    for (auto& channel : signal.channels)
        channel.insert(channel.begin(), static_cast<std::size_t>(frames), 0.0f);
    return signal;
}

} // namespace tonaro::testing
