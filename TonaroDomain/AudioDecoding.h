#pragma once

#include "TonaroDomain/AudioFileInfo.h"
#include "TonaroDomain/PCMBuffer.h"

#include <cstdint>

namespace tonaro {

// One open audio stream of one file. Owns its native handles and releases them when destroyed.
// Not safe for concurrent use; may be created on one thread and used on another. Failures throw TonaroError.
class AudioDecoding {
public:
    virtual ~AudioDecoding() = default;

    // Facts about the opened stream; complete once the decoder exists and never changed.
    virtual const AudioFileInfo& info() const = 0;
    // Decodes up to min(maxFrames, buffer.capacity) frames into buffer (planar, from index 0), sets
    // buffer.frameLength and returns the count. 0 means the stream is exhausted; later reads keep returning 0.
    virtual int64_t read(PCMBuffer& buffer, int64_t maxFrames) = 0;
    // The next read starts at this frame (0-based, at the file's own sample rate).
    virtual void seek(int64_t frame) = 0;
    // Whether a read after any seek delivers exactly the samples a read from the start would have delivered
    // at that frame, so that several decoders can share one file by position. False unless proven.
    virtual bool seeksSampleExactly() const { return false; }
};

} // namespace tonaro
