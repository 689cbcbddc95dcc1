#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tonaro {

// Facts about one opened audio stream, built once by the decoder that opened it.
struct AudioFileInfo {
    std::filesystem::path path;
    std::string codecName;
    std::optional<int64_t> bitrate; // bits per second
    double sampleRate = 0.0;        // Hz
    std::optional<int64_t> bitsPerSample;
    int64_t channelCount = 0;
    int64_t frameCount = 0; // frames per channel; 0 or less means unknown
    int64_t streamIndex = 0;
    int64_t streamCount = 1;
    bool isLossless = false;

    std::string fileName() const { return path.filename().string(); }
    // Seconds; 0 when the sample rate is not positive.
    double duration() const { return sampleRate > 0 ? static_cast<double>(frameCount) / sampleRate : 0.0; }
    double nyquistFrequency() const { return sampleRate * 0.5; }

    friend bool operator==(const AudioFileInfo&, const AudioFileInfo&) = default;
};

} // namespace tonaro
