#pragma once

#include "TonaroDomain/PCMBuffer.h"

#include <cstdint>
#include <optional>

namespace tonaro {

// Finds the number of bits the samples actually use by watching every decoded sample on a 24-bit grid
// (full scale ±1.0 = ±2^23). Feed every block of the file, all channels, then read the result once.
class BitDepthAnalyzer {
  public:
    BitDepthAnalyzer() = default;

    void process(const PCMBuffer& buffer);
    // The same for the frames firstFrame…firstFrame+frameCount−1 of the buffer only (clamped to its
    // frameLength): the share of a block that belongs to one segment of a split run.
    void process(const PCMBuffer& buffer, int64_t firstFrame, int64_t frameCount);
    // Takes in what another analyzer saw, as if its samples had been fed here: the partial of another
    // segment of the same run. The order of merging does not matter.
    void merge(const BitDepthAnalyzer& other);
    // 1…24; nothing when every sample was zero or a sample did not lie on the 24-bit grid.
    std::optional<int64_t> effectiveBitDepth() const;

  private:
    int32_t orMask_ = 0;
    bool exceedsTwentyFourBits_ = false;
};

} // namespace tonaro
