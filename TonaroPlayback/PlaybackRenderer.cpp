/*
 * Renders the file in runs, each an unbroken stretch from one source frame that fades in and out.
 * Control calls mostly just record what is wanted; render does the work, starting a waiting run,
 * pulling decoded chunks through mixing, resampling and band limiting into pending_, then copying
 * frames out under the run's gain. A seek, channel change or loop wrap during a run is parked in
 * pendingSeek_ and begins only in a render call after the old run has ended.
 */
#include "TonaroPlayback/PlaybackRenderer.h"

#include "TonaroDSP/ChannelMixer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tonaro {
namespace {
constexpr int64_t decodeChunk = 4096;
}

// The initialisers read decoder_, sourceRate_ and fadeFrames_, so the class must go on declaring
// these before the members built from them.
PlaybackRenderer::PlaybackRenderer(std::shared_ptr<AudioDecoding> decoder, double outputRate, int fadeFrames)
    : decoder_(std::move(decoder)), sourceRate_(decoder_->info().sampleRate), outputRate_(outputRate),
      sourceFrames_(decoder_->info().frameCount), fadeFrames_(std::max(1, fadeFrames)),
      limiter_(outputRate, fadeFrames_), resampler_(sourceRate_, outputRate),
      decoded_(std::max<int64_t>(1, decoder_->info().channelCount), decodeChunk), runGain_(fadeFrames_) {}

double PlaybackRenderer::nextSourceFrame() const {
    // From run start 44100 at 44100 Hz in and 48000 Hz out, 480 emitted frames give 44100 + 480 *
    // 0.91875 = 44541.
    return static_cast<double>(runStart_) + static_cast<double>(emitted_) * sourcePerOutput();
}

void PlaybackRenderer::seek(int64_t sourceFrame) {
    sourceFrame = std::max<int64_t>(0, sourceFrame);
    reachedEnd_ = false;
    if (running_) {
        // A later seek during the fade-out replaces the target without restarting the fade.
        pendingSeek_ = sourceFrame;
        if (!stopping_) {
            stopping_ = true;
            runGain_.setTarget(0.0f);
        }
        return;
    }
    startRun(sourceFrame);
}

void PlaybackRenderer::stop() {
    // Without this, a seek still waiting would start a new run once the fade-out ends.
    pendingSeek_.reset();
    if (running_ && !stopping_) {
        stopping_ = true;
        runGain_.setTarget(0.0f);
    }
}

void PlaybackRenderer::setChannel(const ChannelSelection& channel) {
    if (channel == channel_)
        return;
    channel_ = channel;
    // With a seek already waiting nothing more is needed, because that run will mix the new
    // channel.
    if (running_ && !pendingSeek_)
        seek(static_cast<int64_t>(std::llround(nextSourceFrame())));
}

void PlaybackRenderer::setBand(std::optional<FrequencyBand> band) { limiter_.setBand(band); }

void PlaybackRenderer::setLoop(std::optional<LoopPassage> passage) {
    if (passage && passage->end <= passage->start)
        passage.reset();
    loop_ = passage;
}

void PlaybackRenderer::startRun(int64_t sourceFrame) {
    running_ = true;
    stopping_ = false;
    inputDone_ = false;
    reachedEnd_ = false;
    runStart_ = sourceFrame;
    emitted_ = 0;
    decodePosition_ = sourceFrame;
    pending_.clear();
    pendingRead_ = 0;
    limiter_.reset();
    // The band limiter delays by its length's half: its first outputs belong before the run's start.
    toDiscard_ = limiter_.delay();
    runGain_.jumpTo(0.0f);
    runGain_.setTarget(1.0f);
    decoder_->seek(sourceFrame);
}

void PlaybackRenderer::finishInput() {
    resampled_.clear();
    resampler_.flush(resampled_);
    // The silence pushes out the last real samples, which the limiter still holds back by its
    // delay.
    resampled_.insert(resampled_.end(), static_cast<size_t>(limiter_.delay()), 0.0f);
    appendFiltered();
    inputDone_ = true;
    // Whatever the run still holds ends in a fade-out, so the end of a passage or the file never clicks.
    const int64_t left = available();
    // A run with fewer frames left than the fade length gets a shorter fade over all of them.
    const int64_t fade = std::min<int64_t>(left, fadeFrames_);
    GainRamp tail(fade, 1.0f);
    tail.setTarget(0.0f);
    tail.apply(std::span<float>(pending_.data() + pending_.size() - static_cast<size_t>(fade), static_cast<size_t>(fade)));
}

void PlaybackRenderer::produce() {
    // A run begun at or after the passage's end ignores the loop and plays on to the file's end.
    int64_t runEnd = loopsFrom(runStart_) ? loop_->end : std::numeric_limits<int64_t>::max();
    if (sourceFrames_ > 0)
        runEnd = std::min(runEnd, sourceFrames_);
    // With the end at 10000 and 8192 frames decoded from 0, this asks for 1808 and then for 0,
    // which finishes the input. A loop end moved behind the decode position gives a negative count
    // and finishes it too.
    const int64_t want = std::min<int64_t>(decodeChunk, runEnd - decodePosition_);
    const int64_t got = want > 0 ? decoder_->read(decoded_, want) : 0;
    if (got <= 0) {
        finishInput();
        return;
    }
    decodePosition_ += got;
    mono_.resize(static_cast<size_t>(got));
    ChannelMixer::mix(decoded_, channel_.resolved(decoded_.channelCount), mono_);
    resampled_.clear();
    resampler_.convert(mono_, resampled_);
    if (pendingRead_ > 0 && pendingRead_ == pending_.size()) {
        pending_.clear();
        pendingRead_ = 0;
    }
    appendFiltered();
}

void PlaybackRenderer::appendFiltered() {
    const size_t first = pending_.size();
    limiter_.process(resampled_, pending_);
    if (toDiscard_ > 0) {
        // The delay may span several chunks: with 100 to discard and 60 produced, all 60 go and 40
        // remain for the next call.
        const int64_t drop = std::min<int64_t>(toDiscard_, static_cast<int64_t>(pending_.size() - first));
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(first),
                       pending_.begin() + static_cast<std::ptrdiff_t>(first + static_cast<size_t>(drop)));
        toDiscard_ -= drop;
    }
}

PlaybackRenderer::Block PlaybackRenderer::render(std::vector<float>& output, int64_t maxFrames) {
    if (!running_ && pendingSeek_) {
        const int64_t target = *pendingSeek_;
        pendingSeek_.reset();
        startRun(target);
    }
    // Read after a waiting run has started and before emitted_ advances, so it names the block's
    // first frame.
    Block block{nextSourceFrame(), 0};
    if (!running_ || maxFrames <= 0)
        return block;
    // Enough is kept ahead that the end's fade-out can still be laid over frames not yet handed out.
    while (!inputDone_ && available() < maxFrames + fadeFrames_)
        produce();
    int64_t frames = std::min(maxFrames, available());
    // While stopping, a block holds at most the ramp's frame count, so a large request does not
    // run on long after the gain reaches zero.
    if (stopping_ && !runGain_.settled())
        frames = std::min<int64_t>(frames, runGain_.rampFrames());
    const size_t first = output.size();
    output.insert(output.end(), pending_.begin() + static_cast<std::ptrdiff_t>(pendingRead_),
                  pending_.begin() + static_cast<std::ptrdiff_t>(pendingRead_ + static_cast<size_t>(frames)));
    pendingRead_ += static_cast<size_t>(frames);
    // Only the newly added part gets the gain; the caller's earlier samples in output stay
    // untouched.
    runGain_.apply(std::span<float>(output.data() + first, static_cast<size_t>(frames)));
    emitted_ += frames;
    block.frames = frames;
    // The look-ahead usually keeps pending_ from being read empty, so its used front is cut off
    // here, only after more than 65536 samples to keep the moves rare.
    if (pendingRead_ > (1u << 16)) {
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pendingRead_));
        pendingRead_ = 0;
    }

    if (stopping_ && runGain_.settled()) {
        running_ = false;
    } else if (inputDone_ && available() == 0) {
        running_ = false;
        // A wrap is an ordinary waiting seek, so sounding() stays true and the next render call
        // starts it. A seek the caller already made takes precedence, and reachedEnd_ is set only
        // when neither applies.
        if (loopsFrom(runStart_) && !pendingSeek_)
            pendingSeek_ = loop_->start;
        else if (!pendingSeek_)
            reachedEnd_ = true;
    }
    return block;
}

} // namespace tonaro
