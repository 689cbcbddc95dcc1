#pragma once

#include <algorithm>
#include <cstdint>

namespace tonaro {

// The frames an analysis reads: from `first` up to `last` (exclusive; int64 max for "until the stream ends").
struct FrameSpan {
    int64_t first = 0;
    int64_t last = 0;

    // Frames to ask for next after `framesRead` frames, at most `blockFrames`; 0 once the span is read.
    int64_t nextRequest(int64_t framesRead, int64_t blockFrames) const {
        const int64_t remaining = last - (first + framesRead);
        return remaining < 1 ? 0 : std::min(remaining, blockFrames);
    }
};

} // namespace tonaro
