/*
 * Turns mono float samples into the raw bytes an audio device expects, repeating each one on every
 * channel. The sample format picks a conversion, and one shared template does the clipping,
 * interleaving and appending.
 */
#include "TonaroPlayback/OutputSamples.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tonaro::OutputSamples {
namespace {

template <typename Sample, typename Convert>
void write(std::span<const float> samples, int channels, QByteArray& bytes, Convert convert) {
    const qsizetype first = bytes.size();
    // Growing the array once up front lets the loop write through a plain pointer; bytes already
    // in it stay in front.
    bytes.resize(first + static_cast<qsizetype>(samples.size() * static_cast<size_t>(channels) * sizeof(Sample)));
    auto* out = reinterpret_cast<char*>(bytes.data() + first);
    for (float sample : samples) {
        const Sample value = convert(std::clamp(sample, -1.0f, 1.0f));
        for (int c = 0; c < channels; ++c) {
            // Copying bytewise avoids assuming that this position is aligned for Sample.
            std::memcpy(out, &value, sizeof(Sample));
            out += sizeof(Sample);
        }
    }
}

} // namespace

void append(std::span<const float> samples, const QAudioFormat& format, QByteArray& bytes) {
    const int channels = std::max(1, format.channelCount());
    switch (format.sampleFormat()) {
    case QAudioFormat::UInt8:
        // Unsigned 8-bit sound is centred on 128, so -1, 0 and 1 become 1, 128 and 255.
        write<uint8_t>(samples, channels, bytes,
                       [](float s) { return static_cast<uint8_t>(std::lround(s * 127.0f) + 128); });
        break;
    case QAudioFormat::Int16:
        write<int16_t>(samples, channels, bytes, [](float s) { return static_cast<int16_t>(std::lround(s * 32767.0f)); });
        break;
    case QAudioFormat::Int32:
        // The product is taken in double because float cannot hold 2147483647 and would round it
        // up, past the int32_t range.
        write<int32_t>(samples, channels, bytes,
                       [](float s) { return static_cast<int32_t>(std::llround(static_cast<double>(s) * 2147483647.0)); });
        break;
    default:
        write<float>(samples, channels, bytes, [](float s) { return s; });
        break;
    }
}

} // namespace tonaro::OutputSamples
