#pragma once

#include "TonaroDomain/AudioDecoding.h"
#include "TonaroDomain/ChannelSelection.h"
#include "TonaroDomain/PCMBuffer.h"
#include "TonaroPlayback/BandLimiter.h"
#include "TonaroPlayback/GainRamp.h"
#include "TonaroPlayback/MonoResampler.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tonaro {

// A passage of the file in source frames, [start, end).
struct LoopPassage {
    int64_t start = 0;
    int64_t end = 0;
    friend bool operator==(const LoopPassage&, const LoopPassage&) = default;
};

// Turns a decoder into the mono signal that is heard, at the output's sample rate: the chosen channel (or
// mix, mid, side), resampled, optionally limited to a band, with a short fade wherever the sound starts or
// stops (start, stop, seek, loop wrap, the file's end). Everything it plays is read from the file. Runs on one
// thread; decoding failures throw TonaroError.
class PlaybackRenderer {
public:
    // What one call to render produced: `frames` output frames, the first of which is source frame
    // `sourceFrame`.
    struct Block {
        double sourceFrame = 0.0;
        int64_t frames = 0;
    };

    PlaybackRenderer(std::shared_ptr<AudioDecoding> decoder, double outputRate, int fadeFrames);

    double sourceRate() const { return sourceRate_; }
    double outputRate() const { return outputRate_; }
    // Source frames per output frame.
    double sourcePerOutput() const { return sourceRate_ / outputRate_; }
    int64_t sourceFrames() const { return sourceFrames_; }

    // Begins sounding at `sourceFrame` with a fade-in; a sound already playing fades out first.
    void seek(int64_t sourceFrame);
    // Fades out; render then produces nothing until the next seek.
    void stop();
    // The channel heard; a change while sounding fades over at the present place.
    void setChannel(const ChannelSelection& channel);
    // The band passed (none: all), cross-faded while sounding.
    void setBand(std::optional<FrequencyBand> band);
    // While set, reaching the passage's end goes on at its start (when the sound started before its end).
    void setLoop(std::optional<LoopPassage> passage);
    // Whether render still produces frames.
    bool sounding() const { return running_ || pendingSeek_.has_value(); }
    // Whether the sound stopped because the file ended.
    bool reachedEnd() const { return reachedEnd_; }
    // The source frame the next rendered frame comes from.
    double nextSourceFrame() const;

    // Appends up to `maxFrames` frames of one unbroken stretch to `output`.
    Block render(std::vector<float>& output, int64_t maxFrames);

private:
    void startRun(int64_t sourceFrame);
    void produce();
    void finishInput();
    // Band-limits resampled_ onto pending_, dropping what the limiter's delay put before the run's start.
    void appendFiltered();
    int64_t available() const { return static_cast<int64_t>(pending_.size() - pendingRead_); }
    bool loopsFrom(int64_t sourceFrame) const { return loop_ && sourceFrame < loop_->end; }

    std::shared_ptr<AudioDecoding> decoder_;
    double sourceRate_;
    double outputRate_;
    int64_t sourceFrames_;
    int fadeFrames_;
    ChannelSelection channel_;
    std::optional<LoopPassage> loop_;
    BandLimiter limiter_;
    MonoResampler resampler_;
    PCMBuffer decoded_;
    std::vector<float> mono_;
    std::vector<float> resampled_;
    std::vector<float> pending_;
    size_t pendingRead_ = 0;
    GainRamp runGain_;

    bool running_ = false;
    bool stopping_ = false;
    bool inputDone_ = false;
    bool reachedEnd_ = false;
    std::optional<int64_t> pendingSeek_;
    int64_t runStart_ = 0;
    int64_t emitted_ = 0;
    int64_t decodePosition_ = 0;
    int64_t toDiscard_ = 0;
};

} // namespace tonaro
