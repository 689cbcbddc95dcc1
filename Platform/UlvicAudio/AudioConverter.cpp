/*
 * Turns float32, int16 or int32 samples, interleaved or not, into one float plane per channel. The
 * constructor settles which pair of formats is allowed; convert compares the buffers with that
 * pair, picks the sample type and lets convertSamples walk channels and frames. Nothing is kept
 * between calls.
 */
#include "UlvicAudio/AudioConverter.h"

#include "UlvicAudio/UlvicError.h"

#include <algorithm>
#include <cstring>

namespace ulvic {

namespace {

// Has no general body, so a sample type without its own scaling fails to build.
template <typename Sample> float toFloat(Sample sample);
template <> float toFloat<float>(float sample) {
    return sample;
}
// -32768 becomes -1.0 and 16384 becomes 0.5. The factor is a power of two, so every result is
// exact.
template <> float toFloat<int16_t>(int16_t sample) {
    return static_cast<float>(sample) * (1.0f / 32768.0f);
}
// Double holds the scaled value exactly, so rounding happens once, in the last cast. The largest
// input, 2147483647, rounds to 1.0.
template <> float toFloat<int32_t>(int32_t sample) {
    return static_cast<float>(static_cast<double>(sample) * (1.0 / 2147483648.0));
}

template <typename Sample>
void convertSamples(const AudioBuffer& input, AudioBuffer& output, int channels, int64_t frames) {
    const auto& format = input.format();
    for (int c = 0; c < channels; ++c) {
        float* destination = output.floatPlane(c);
        if (format.interleaved) {
            // Channel 1 of a stereo buffer starts at sample 1 and reads samples 1, 3, 5 and so on.
            const auto* source = reinterpret_cast<const Sample*>(input.plane(0)) + c;
            for (int64_t i = 0; i < frames; ++i)
                destination[i] = toFloat<Sample>(source[i * channels]);
        } else {
            const auto* source = reinterpret_cast<const Sample*>(input.plane(c));
            for (int64_t i = 0; i < frames; ++i)
                destination[i] = toFloat<Sample>(source[i]);
        }
    }
}

} // namespace

AudioConverter::AudioConverter(const ProcessingFormat& source, const ProcessingFormat& destination)
    : source_(source), destination_(destination) {
    if (!source.isValid() || !destination.isValid())
        throw Error("cannot convert " + source.description() + " to " + destination.description());
    if (destination.sampleFormat != SampleFormat::float32 || destination.interleaved ||
        destination.channelCount != source.channelCount || destination.sampleRate != source.sampleRate)
        throw Error("cannot convert " + source.description() + " to " + destination.description());
}

void AudioConverter::convert(const AudioBuffer& input, AudioBuffer& output) const {
    // Matching formats also ensure that floatPlane returns a pointer for every channel.
    if (!(input.format() == source_) || !(output.format() == destination_))
        throw Error("buffer formats do not match the converter");
    const auto frames = input.frameLength();
    // Checked before the first write, so a refused call leaves the output as it was.
    if (frames > output.capacity())
        throw Error("output buffer holds " + std::to_string(output.capacity()) + " frames, " +
                    std::to_string(frames) + " needed");
    switch (source_.sampleFormat) {
    case SampleFormat::float32:
        convertSamples<float>(input, output, source_.channelCount, frames);
        break;
    case SampleFormat::int16:
        convertSamples<int16_t>(input, output, source_.channelCount, frames);
        break;
    case SampleFormat::int32:
        convertSamples<int32_t>(input, output, source_.channelCount, frames);
        break;
    }
    output.setFrameLength(frames);
}

} // namespace ulvic
