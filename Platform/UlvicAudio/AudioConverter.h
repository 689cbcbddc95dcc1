#pragma once

#include "UlvicAudio/AudioBuffer.h"
#include "UlvicAudio/ProcessingFormat.h"

namespace ulvic {

// Converts buffers of one processing format into deinterleaved float32 of the same rate and channel count.
// Integers are scaled so that their full scale becomes ±1.0; no resampling, no channel mixing.
class AudioConverter {
  public:
    // Throws Error when `destination` is not deinterleaved float32 or differs in rate or channel count.
    AudioConverter(const ProcessingFormat& source, const ProcessingFormat& destination);

    // Converts all `input.frameLength()` frames; `output.frameLength()` becomes that count. Throws Error when
    // the buffers do not have the converter's formats or the output is too small.
    void convert(const AudioBuffer& input, AudioBuffer& output) const;

  private:
    ProcessingFormat source_;
    ProcessingFormat destination_;
};

} // namespace ulvic
