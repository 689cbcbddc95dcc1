/*
 * Maps the device's played-frame count back to a place in the source through a queue of stretches
 * ordered by output position. Writing extends or adds stretches at the back, lookups walk from the
 * front, and discarding trims the front.
 */
#include "TonaroPlayback/PlaybackClock.h"

#include <cmath>

namespace tonaro {

void PlaybackClock::append(double sourceFrame, int64_t outputFrames) {
    if (outputFrames <= 0)
        return;
    if (!stretches_.empty()) {
        Stretch& last = stretches_.back();
        const double continued = last.sourceStart + static_cast<double>(last.length) * ratio_;
        // Half a source frame of tolerance absorbs rounding. At ratio 2, a stretch of 50 frames
        // from source 100 continues at 200, so 200.3 joins it while 300 opens a new one.
        if (std::abs(continued - sourceFrame) < 0.5) {
            last.length += outputFrames;
            written_ += outputFrames;
            return;
        }
    }
    stretches_.push_back({written_, outputFrames, sourceFrame});
    written_ += outputFrames;
}

double PlaybackClock::sourceFrameAt(int64_t playedOutputFrames) const {
    if (stretches_.empty())
        return origin_;
    // The last stretch that has started by then.
    const Stretch* current = &stretches_.front();
    for (const Stretch& stretch : stretches_) {
        if (stretch.outputStart > playedOutputFrames)
            break;
        current = &stretch;
    }
    int64_t into = playedOutputFrames - current->outputStart;
    if (into < 0)
        into = 0;
    if (into > current->length)
        into = current->length;
    return current->sourceStart + static_cast<double>(into) * ratio_;
}

void PlaybackClock::discardBefore(int64_t playedOutputFrames) {
    // The last stretch is kept even when fully played, since sourceFrameAt needs it to hold the
    // end position.
    while (stretches_.size() > 1 && stretches_[1].outputStart <= playedOutputFrames)
        stretches_.pop_front();
}

void PlaybackClock::reset(double origin) {
    origin_ = origin;
    written_ = 0;
    stretches_.clear();
}

} // namespace tonaro
