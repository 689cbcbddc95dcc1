#pragma once

#include <cstdint>

namespace tonaro {

// Follows a decoder's read position and refuses an end of stream that comes well before the length the file
// declares: a file cut short must fail with how much was there rather than pass a fragment (or silence) off
// as the whole file. An unknown declared length (0 or less) is never checked.
class StreamEndCheck {
  public:
    StreamEndCheck() = default;
    StreamEndCheck(int64_t declaredFrames, double sampleRate)
        : declaredFrames_(declaredFrames), sampleRate_(sampleRate) {}

    // Records a read that delivered `frames`; on 0 (the end) throws TonaroError::decodingFailed when the
    // position falls short of the declared length by more than the tolerance.
    void afterRead(int64_t frames);
    // The next read starts at `frame`.
    void afterSeek(int64_t frame) { position_ = frame < 0 ? 0 : frame; }

    int64_t position() const { return position_; }
    // Whether a stream ending at `position` counts as cut short: nothing at all of a declared length, or more
    // than 2 % and more than a tenth of a second missing (encoder delay, padding and rounding of lossy
    // streams stay well inside that).
    bool endsShort(int64_t position) const;

  private:
    int64_t declaredFrames_ = 0;
    double sampleRate_ = 0.0;
    int64_t position_ = 0;
};

} // namespace tonaro
