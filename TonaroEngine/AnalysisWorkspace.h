#pragma once

#include "TonaroDomain/PCMBuffer.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tonaro {

// Sample buffers one worker reuses from file to file, so that a batch allocates them once per channel count
// rather than once per file.
class AnalysisWorkspace {
  public:
    // The decoding block, reallocated only when the channel count or capacity changes.
    PCMBuffer& block(int64_t channelCount, int64_t capacity) {
        if (!block_ || block_->channelCount != channelCount || block_->capacity != capacity)
            block_.emplace(channelCount, capacity);
        block_->frameLength = 0;
        return *block_;
    }

    // `count` decoding blocks for a pipeline, reallocated only when their shape changes.
    std::vector<PCMBuffer>& pool(int64_t channelCount, int64_t capacity, size_t count) {
        if (pool_.size() != count || pool_.front().channelCount != channelCount ||
            pool_.front().capacity != capacity) {
            pool_.clear();
            pool_.reserve(count);
            for (size_t i = 0; i < count; ++i)
                pool_.emplace_back(channelCount, capacity);
        }
        return pool_;
    }

    // Mono scratch samples; grown by whoever uses it.
    std::vector<float> mono;

  private:
    std::optional<PCMBuffer> block_;
    std::vector<PCMBuffer> pool_;
};

} // namespace tonaro
