#pragma once

// Header-only helpers for codec fixtures: a known two-tone signal written as 16-bit WAV, and the command-line
// encoders run on it.

#include "support/AudioFixtures.h"
#include "support/Process.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace tonaro::testing {

// Planar samples exactly representable in 16 bits (k / 32768).
struct TestSignal {
    int sampleRate = 0;
    std::vector<std::vector<float>> channels;
    int64_t frameCount() const { return channels.empty() ? 0 : static_cast<int64_t>(channels[0].size()); }
};

// Channel 0: 1 kHz at amplitude 0.5; channel 1 (if any): 440 Hz at 0.25; both quantised to 16 bits.
inline TestSignal twoToneSignal(int sampleRate, double seconds, int channelCount = 2) {
    const double frequencies[] = {1000.0, 440.0};
    const double amplitudes[] = {0.5, 0.25};
    TestSignal signal;
    signal.sampleRate = sampleRate;
    const auto frames = static_cast<std::size_t>(std::llround(seconds * sampleRate));
    for (int c = 0; c < channelCount; ++c) {
        std::vector<float> samples(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            const double value =
                amplitudes[c % 2] * std::sin(2.0 * std::numbers::pi * frequencies[c % 2] * i / sampleRate);
            samples[i] = static_cast<float>(std::lround(value * 32767.0) / 32768.0);
        }
        signal.channels.push_back(std::move(samples));
    }
    return signal;
}

// Channel 0: a sweep from 200 Hz to 4 kHz at amplitude 0.5; channel 1 (if any): 4 kHz down to 200 Hz at 0.25;
// quantised to 16 bits. Unlike a steady tone it has one clear alignment with any decoded copy.
inline TestSignal sweepSignal(int sampleRate, double seconds, int channelCount = 2) {
    TestSignal signal;
    signal.sampleRate = sampleRate;
    const auto frames = static_cast<std::size_t>(std::llround(seconds * sampleRate));
    for (int c = 0; c < channelCount; ++c) {
        const double start = c % 2 ? 4000.0 : 200.0, end = c % 2 ? 200.0 : 4000.0,
                     amplitude = c % 2 ? 0.25 : 0.5;
        std::vector<float> samples(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / sampleRate;
            const double phase =
                2.0 * std::numbers::pi * (start * t + (end - start) * t * t / (2.0 * seconds));
            samples[i] = static_cast<float>(std::lround(amplitude * std::sin(phase) * 32767.0) / 32768.0);
        }
        signal.channels.push_back(std::move(samples));
    }
    return signal;
}

inline void writeWav16(const std::filesystem::path& path, const TestSignal& signal) {
    auto put = [](std::string& out, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    const auto channels = static_cast<uint32_t>(signal.channels.size());
    const auto frames = static_cast<uint32_t>(signal.frameCount());
    const uint32_t dataSize = frames * channels * 2;
    std::string out = "RIFF";
    put(out, 36 + dataSize, 4);
    out += "WAVEfmt ";
    put(out, 16, 4);
    put(out, 1, 2);
    put(out, channels, 2);
    put(out, static_cast<uint32_t>(signal.sampleRate), 4);
    put(out, static_cast<uint32_t>(signal.sampleRate) * channels * 2, 4);
    put(out, channels * 2, 2);
    put(out, 16, 2);
    out += "data";
    put(out, dataSize, 4);
    for (uint32_t i = 0; i < frames; ++i)
        for (uint32_t c = 0; c < channels; ++c)
            put(out,
                static_cast<uint32_t>(static_cast<int32_t>(std::lround(signal.channels[c][i] * 32768.0))), 2);
    writeBytes(path, out);
}

// Runs an encoder; throws std::runtime_error with its error output when it fails.
inline void runEncoder(const std::vector<std::string>& arguments) {
    const auto result = runProcess(arguments);
    if (result.exitStatus != 0)
        throw std::runtime_error(arguments.at(0) + " failed: " + result.standardError);
}

} // namespace tonaro::testing
