#pragma once

#include <cstdint>
#include <span>

namespace tonaro {

// A gain that moves to a new target over a fixed number of frames along a raised-cosine curve, so that starts,
// stops, seeks, loop wraps and volume changes never step the waveform (which is heard as a click).
class GainRamp {
public:
    // `rampFrames` frames (at least 1) per move; the gain starts at `initial`.
    explicit GainRamp(int64_t rampFrames, float initial = 0.0f);

    // Moves from the present gain towards `target`, starting with the next frame.
    void setTarget(float target);
    // Jumps to `gain` at once (for a stream that is silent at that moment).
    void jumpTo(float gain);
    float target() const { return to_; }
    float current() const;
    // Whether the gain has reached its target.
    bool settled() const { return position_ >= rampFrames_; }
    int64_t rampFrames() const { return rampFrames_; }

    // Multiplies each sample by the gain of its frame and advances.
    void apply(std::span<float> samples);

private:
    int64_t rampFrames_;
    float from_;
    float to_;
    int64_t position_;
};

} // namespace tonaro
