#pragma once

#include "UlvicAudio/AudioBuffer.h"
#include "UlvicAudio/ProcessingFormat.h"

#include <cstdint>

namespace ulvic {

// A decoder that delivers PCM in its own processing format. Created closed; `open` reads the headers, and the
// queries below are valid only after it succeeded. Failures throw Error.
class PCMDecoder {
  public:
    virtual ~PCMDecoder() = default;

    virtual void open() = 0;
    // Releases the file; a closed decoder can be opened again. Safe to call more than once.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    virtual ProcessingFormat processingFormat() const = 0;
    // Total frames, or a value below 1 when the stream does not tell.
    virtual int64_t frameLength() const = 0;
    virtual bool isLossless() const = 0;
    virtual bool supportsSeeking() const = 0;
    // The next decode starts at `frame` (clamped to the stream); throws Error when seeking is not supported.
    virtual void seekToFrame(int64_t frame) = 0;
    // Decodes up to `frames` frames (at most the buffer's capacity) into `buffer`, which must have the
    // processing format, from its start; sets its frame length (0 at the end of the stream).
    virtual void decode(AudioBuffer& buffer, int64_t frames) = 0;
};

} // namespace ulvic
