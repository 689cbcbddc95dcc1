/*
 * Tracks a position along a cosine curve between two gains; apply() advances it one frame per
 * sample until it reaches the ramp's length.
 */
#include "TonaroPlayback/GainRamp.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tonaro {

// Starts settled at the initial gain. The minimum of one frame keeps current() from dividing by
// zero.
GainRamp::GainRamp(int64_t rampFrames, float initial)
    : rampFrames_(std::max<int64_t>(1, rampFrames)), from_(initial), to_(initial), position_(rampFrames_) {}

float GainRamp::current() const {
    if (settled())
        return to_;
    const double phase = static_cast<double>(position_) / static_cast<double>(rampFrames_);
    // Halfway through a move from 0 to 1 the gain is 0.5; a quarter of the way it is about 0.15.
    const double shape = 0.5 - 0.5 * std::cos(std::numbers::pi * phase);
    return static_cast<float>(from_ + (to_ - from_) * shape);
}

void GainRamp::setTarget(float target) {
    // Starting from the present gain lets a move be redirected midway without a step; the new move
    // takes the full length again.
    from_ = current();
    to_ = target;
    position_ = from_ == to_ ? rampFrames_ : 0;
}

void GainRamp::jumpTo(float gain) {
    from_ = to_ = gain;
    position_ = rampFrames_;
}

void GainRamp::apply(std::span<float> samples) {
    size_t index = 0;
    while (index < samples.size() && !settled()) {
        samples[index++] *= current();
        ++position_;
    }
    if (to_ == 1.0f)
        return;
    for (; index < samples.size(); ++index)
        samples[index] *= to_;
}

} // namespace tonaro
