#pragma once

#include <cstddef>
#include <string>

namespace ulvic {

enum class SampleFormat {
    float32, // linear, full scale ±1.0
    int16,   // full scale ±32768
    int32,   // full scale ±2^31 (samples of fewer bits are left-justified)
};

std::size_t bytesPerSample(SampleFormat format);

// The layout in which a decoder delivers its samples.
struct ProcessingFormat {
    SampleFormat sampleFormat = SampleFormat::float32;
    bool interleaved = false;
    double sampleRate = 0.0; // Hz
    int channelCount = 0;

    // A format that can describe a buffer: at least one channel and a positive, finite rate.
    bool isValid() const;
    // "2 ch, 44100 Hz, Int32, interleaved"
    std::string description() const;

    friend bool operator==(const ProcessingFormat&, const ProcessingFormat&) = default;
};

} // namespace ulvic
