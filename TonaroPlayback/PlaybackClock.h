#pragma once

#include <cstdint>
#include <deque>

namespace tonaro {

// Which frame of the file the listener hears. Frames go to the sound device in order; each stretch written
// says from which source frame it came (a seek or a loop wrap starts a new stretch), and the device reports
// how many frames it has played. Output and source frames are counted at their own rates; `sourcePerOutput`
// converts. Not thread-safe: owned by the thread that writes to the device.
class PlaybackClock {
public:
    explicit PlaybackClock(double sourcePerOutput = 1.0) : ratio_(sourcePerOutput) {}

    // `outputFrames` frames written next, the first of which plays source frame `sourceFrame`. Frames that
    // continue the previous stretch join it.
    void append(double sourceFrame, int64_t outputFrames);
    // Frames written so far.
    int64_t written() const { return written_; }
    // The source frame heard when the device has played `playedOutputFrames` frames: within a stretch it
    // advances with the played frames; beyond what was written it stays at the end of the last stretch;
    // before anything was written it is `origin`.
    double sourceFrameAt(int64_t playedOutputFrames) const;
    // Forgets the stretches that end before `playedOutputFrames` (they can no longer be asked for).
    void discardBefore(int64_t playedOutputFrames);
    // Starts over: nothing written, the position stays at `origin`.
    void reset(double origin);

private:
    struct Stretch {
        int64_t outputStart;
        int64_t length;
        double sourceStart;
    };
    double ratio_;
    double origin_ = 0.0;
    int64_t written_ = 0;
    std::deque<Stretch> stretches_;
};

} // namespace tonaro
