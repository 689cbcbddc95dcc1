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
    // 1…24; nothing when every sample was zero or a sample did not lie on the 24-bit grid.
    std::optional<int64_t> effectiveBitDepth() const;

  private:
    int32_t orMask_ = 0;
    bool exceedsTwentyFourBits_ = false;
};

} // namespace tonaro
