/*
 * Allocates zero-filled sample memory for one processing format and hands it out as typed
 * pointers. The constructor checks format and capacity before it computes any size from them. A
 * new buffer has a frame length of 0, so whoever fills the planes must then call setFrameLength to
 * say how many frames count.
 */
#include "UlvicAudio/AudioBuffer.h"

#include "UlvicAudio/UlvicError.h"

#include <algorithm>
#include <limits>
#include <new>

namespace ulvic {

AudioBuffer::AudioBuffer(const ProcessingFormat& format, int64_t capacity)
    : format_(format), capacity_(capacity) {
    if (!format.isValid())
        throw Error("invalid buffer format: " + format.description());
    if (capacity < 0)
        throw Error("negative buffer capacity");
    // Interleaved stereo gets one plane with two samples per frame, deinterleaved stereo two
    // planes with one sample per frame.
    const auto planeCount = format.interleaved ? 1 : format.channelCount;
    const auto samplesPerFrame = static_cast<std::size_t>(format.interleaved ? format.channelCount : 1);
    const auto frameBytes = samplesPerFrame * bytesPerSample(format.sampleFormat);
    // Dividing the limit, rather than multiplying the capacity, keeps the check itself from
    // overflowing.
    if (static_cast<uint64_t>(capacity) > std::numeric_limits<std::size_t>::max() / 8 / frameBytes)
        throw Error("buffer too large");
    try {
        // The zeroed vector is copied into each plane, so one extra plane exists for a moment.
        planes_.assign(static_cast<std::size_t>(planeCount),
                       std::vector<std::byte>(static_cast<std::size_t>(capacity) * frameBytes));
    } catch (const std::bad_alloc&) {
        throw Error("out of memory for a buffer of " + std::to_string(capacity) + " frames");
    }
}

// Samples stay untouched; a longer length exposes whatever the planes already hold.
void AudioBuffer::setFrameLength(int64_t frames) {
    frameLength_ = std::clamp<int64_t>(frames, 0, capacity_);
}

// The index must be below planeCount(), since plane() does not check it.
float* AudioBuffer::floatPlane(int index) {
    return format_.sampleFormat == SampleFormat::float32 ? reinterpret_cast<float*>(plane(index)) : nullptr;
}
const float* AudioBuffer::floatPlane(int index) const {
    return format_.sampleFormat == SampleFormat::float32 ? reinterpret_cast<const float*>(plane(index))
                                                         : nullptr;
}
int16_t* AudioBuffer::int16Plane(int index) {
    return format_.sampleFormat == SampleFormat::int16 ? reinterpret_cast<int16_t*>(plane(index)) : nullptr;
}
const int16_t* AudioBuffer::int16Plane(int index) const {
    return format_.sampleFormat == SampleFormat::int16 ? reinterpret_cast<const int16_t*>(plane(index))
                                                       : nullptr;
}
int32_t* AudioBuffer::int32Plane(int index) {
    return format_.sampleFormat == SampleFormat::int32 ? reinterpret_cast<int32_t*>(plane(index)) : nullptr;
}
const int32_t* AudioBuffer::int32Plane(int index) const {
    return format_.sampleFormat == SampleFormat::int32 ? reinterpret_cast<const int32_t*>(plane(index))
                                                       : nullptr;
}

} // namespace ulvic
