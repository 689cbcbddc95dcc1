#pragma once

#include "UlvicAudio/ProcessingFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ulvic {

// Samples in one processing format: one plane per channel when deinterleaved, a single plane when
// interleaved. Only the first `frameLength()` frames of every plane are valid.
class AudioBuffer {
  public:
    // Throws Error when the format is invalid or the memory cannot be had.
    AudioBuffer(const ProcessingFormat& format, int64_t capacity);

    const ProcessingFormat& format() const { return format_; }
    int64_t capacity() const { return capacity_; }
    int64_t frameLength() const { return frameLength_; }
    // Clamped to 0…capacity.
    void setFrameLength(int64_t frames);

    int planeCount() const { return static_cast<int>(planes_.size()); }
    // Raw bytes of a plane (channel `plane` when deinterleaved, everything in plane 0 when interleaved).
    std::byte* plane(int plane) { return planes_[static_cast<std::size_t>(plane)].data(); }
    const std::byte* plane(int plane) const { return planes_[static_cast<std::size_t>(plane)].data(); }

    // Typed views of a plane; nullptr when the buffer holds another sample format.
    float* floatPlane(int plane);
    const float* floatPlane(int plane) const;
    int16_t* int16Plane(int plane);
    const int16_t* int16Plane(int plane) const;
    int32_t* int32Plane(int plane);
    const int32_t* int32Plane(int plane) const;

  private:
    ProcessingFormat format_;
    int64_t capacity_;
    int64_t frameLength_ = 0;
    std::vector<std::vector<std::byte>> planes_;
};

} // namespace ulvic
