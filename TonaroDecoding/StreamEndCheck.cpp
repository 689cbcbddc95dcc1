/*
 * Advances a running frame position with each read and, at the read that delivers nothing, decides
 * whether the stream stopped too early.
 */
#include "TonaroDecoding/StreamEndCheck.h"

#include "TonaroDecoding/DecodingFailureText.h"
#include "TonaroDomain/TonaroError.h"

#include <algorithm>
#include <cmath>

namespace tonaro {

bool StreamEndCheck::endsShort(int64_t position) const {
    if (declaredFrames_ <= 0 || position >= declaredFrames_)
        return false;
    if (position <= 0)
        return true;
    const double missing = static_cast<double>(declaredFrames_ - position);
    // The larger allowance wins: at 44100 Hz, 100000 declared frames may lack 4410, while 1000000
    // may lack 20000.
    const double allowed = std::max(0.02 * static_cast<double>(declaredFrames_), 0.1 * sampleRate_);
    return missing > allowed;
}

void StreamEndCheck::afterRead(int64_t frames) {
    if (frames > 0) {
        position_ += frames;
        return;
    }
    if (endsShort(position_))
        throw TonaroError::decodingFailed(truncatedStreamText(position_, declaredFrames_, sampleRate_));
}

} // namespace tonaro
