/*
 * Pulls audio from a decoder through a renderer into a Qt audio sink, driven by a 5 ms timer.
 * play() opens the sink, prepares the renderer and resets the clock; after that each tick reads
 * how much the device has processed, maps it back to a source frame, publishes it and tops up the
 * buffer. Pausing and reaching the end share one exit: the renderer falls silent, tick() waits for
 * the tail to be heard, then releases the sink. stopSink() clears the per-stream state, while the
 * decoder, renderer and resume frame outlive it.
 */
#include "TonaroPlayback/AudioOutputWorker.h"

#include "TonaroDecoding/DefaultProviders.h"
#include "TonaroDomain/TonaroError.h"
#include "TonaroPlayback/OutputSamples.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>

#include <algorithm>
#include <cmath>

namespace tonaro {
namespace {
// Serves both the renderer's fades and the volume ramp: at 48000 Hz, 0.005 s is 240 frames.
constexpr double fadeSeconds = 0.005;
// Sets how far ahead the sink is fed: 0.1 s is 4800 frames at 48000 Hz, or about twenty timer
// ticks.
constexpr double bufferSeconds = 0.1;
// A stream that reports no progress for this long while it has sound to play has lost its server.
constexpr qint64 stallMilliseconds = 1500;
// How long to wait at most for the last frames (a pause's fade-out, the file's end) to be heard.
constexpr qint64 tailMilliseconds = 600;
} // namespace

// The timer is a child of this object, so moveToThread() carries it along and its ticks arrive on
// the worker's thread.
AudioOutputWorker::AudioOutputWorker(std::shared_ptr<PlaybackPositionCell> position)
    : position_(std::move(position)), registry_(defaultProviders()) {
    timer_.setInterval(5);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &AudioOutputWorker::tick);
}

// Must run on the thread that owns the timer and the sink, because close() stops both.
AudioOutputWorker::~AudioOutputWorker() { close(); }

// Closing first means a failed open leaves no decoder behind, and a later play() returns at its
// first check.
void AudioOutputWorker::open(const std::filesystem::path& path, int64_t streamIndex) {
    close();
    try {
        decoder_ = registry_.makeDecoder(path, streamIndex);
    } catch (const TonaroError& error) {
        fail(PlaybackNotice::unreadable(QString::fromStdString(error.message())));
        return;
    }
    path_ = path;
    streamIndex_ = streamIndex;
}

void AudioOutputWorker::close() {
    stopSink();
    renderer_.reset();
    decoder_.reset();
    sourceFrame_ = 0.0;
    publishPosition(0.0);
    setState(PlaybackState::stopped);
}

// Keeps the decoder and the resume frame, so play() can be tried again. The state changes before
// the notice goes out, so a listener handling the notice already sees playback stopped.
void AudioOutputWorker::fail(const QString& message) {
    stopSink();
    setState(PlaybackState::stopped);
    emit failed(message);
}

// lastProcessed_ is -1 until the first tick and above 0 only once the device has consumed sound,
// which is what separates a lost output from one that never worked.
void AudioOutputWorker::loseOutput() {
    // Told once per stream, however many ways the loss shows; a stream that never played had no output to
    // lose.
    if (sink_)
        fail(lastProcessed_ > 0 ? PlaybackNotice::outputLost() : PlaybackNotice::noOutput());
}

void AudioOutputWorker::setState(PlaybackState state) {
    if (state == state_)
        return;
    state_ = state;
    emit stateChanged(static_cast<int>(state));
}

// Converts source frames to seconds with the file's own rate: frame 96000 at 48000 Hz gives 2.0.
// With no decoder the position is 0.
void AudioOutputWorker::publishPosition(double sourceFrame) {
    const double rate = decoder_ ? decoder_->info().sampleRate : 0.0;
    position_->seconds.store(rate > 0 ? sourceFrame / rate : 0.0);
}

bool AudioOutputWorker::startSink() {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return false;
    QAudioFormat format = device.preferredFormat();
    // Keeps the device's preferred rate and channels and swaps only the sample type to float where
    // supported; otherwise the preferred format stands.
    QAudioFormat floating = format;
    floating.setSampleFormat(QAudioFormat::Float);
    if (device.isFormatSupported(floating))
        format = floating;
    if (!format.isValid() || format.sampleRate() <= 0)
        return false;
    format_ = format;
    sink_ = std::make_unique<QAudioSink>(device, format);
    // Has to come before start(), since the sink takes its buffer size when it opens.
    // bytesForDuration() counts in microseconds, hence the 1e6.
    sink_->setBufferSize(format.bytesForDuration(static_cast<qint64>(bufferSeconds * 1e6)));
    lastProcessed_ = -1;
    output_ = sink_->start();
    if (!output_ || sink_->error() != QAudio::NoError) {
        stopSink();
        return false;
    }
    // Watched once open: a failure to open is reported by play() itself.
    connect(sink_.get(), &QAudioSink::stateChanged, this, [this](QAudio::State) {
        if (!sink_)
            return;
        const QAudio::Error error = sink_->error();
        if (error == QAudio::FatalError || error == QAudio::IOError)
            loseOutput();
    });
    return true;
}

// Can be called with no sink. reset() drops whatever is still buffered, so a gentle stop has to
// wait for the tail before coming here.
void AudioOutputWorker::stopSink() {
    timer_.stop();
    // Taken out first: stopping may report a state change, which must find no stream left to lose.
    if (std::unique_ptr<QAudioSink> sink = std::move(sink_)) {
        sink->disconnect(this);
        sink->reset();
        sink->stop();
    }
    output_ = nullptr;
    unwritten_.clear();
    pausing_ = false;
    seekDuringPause_.reset();
    tailTimer_.invalidate();
}

void AudioOutputWorker::play() {
    if (!decoder_ || state_ == PlaybackState::playing)
        return;
    if (!startSink()) {
        fail(PlaybackNotice::noOutput());
        return;
    }
    const double outputRate = format_.sampleRate();
    try {
        // A renderer is bound to one output rate, so it is reused on resume and rebuilt only when
        // the device's rate has changed.
        if (!renderer_ || renderer_->outputRate() != outputRate)
            renderer_ = std::make_unique<PlaybackRenderer>(decoder_, outputRate,
                                                           static_cast<int>(fadeSeconds * outputRate));
        renderer_->setChannel(channel_);
        renderer_->setBand(band_);
        renderer_->setLoop(loop_);
        // Playing again from the end of the file starts over at frame 0.
        if (renderer_->sourceFrames() > 0 && sourceFrame_ >= static_cast<double>(renderer_->sourceFrames()))
            sourceFrame_ = 0.0;
        renderer_->seek(static_cast<int64_t>(std::llround(sourceFrame_)));
    } catch (const TonaroError& error) {
        fail(PlaybackNotice::unreadable(QString::fromStdString(error.message())));
        return;
    }
    volumeRamp_ = GainRamp(static_cast<int64_t>(fadeSeconds * outputRate), static_cast<float>(volume_));
    // A new sink counts its processed time from zero, so the clock starts afresh too, anchored at
    // the resume frame.
    clock_ = PlaybackClock(renderer_->sourcePerOutput());
    clock_.reset(sourceFrame_);
    lastProcessed_ = -1;
    stallTimer_.start();
    // Set before fill(), which may fail and set stopped; the other order would overwrite that with
    // playing.
    setState(PlaybackState::playing);
    fill();
    timer_.start();
}

// Only asks the renderer to stop. The state stays playing until tick() has let the remaining sound
// be heard.
void AudioOutputWorker::pause() {
    if (state_ != PlaybackState::playing || !renderer_)
        return;
    renderer_->stop();
    pausing_ = true;
}

// Clamps to the file's length when it is known: 2.5 s at 44100 Hz is frame 110250. While playing,
// the position is left to tick(), because sound from the old place is still in the buffer.
void AudioOutputWorker::seek(double seconds) {
    if (!decoder_)
        return;
    const double rate = decoder_->info().sampleRate;
    double frame = std::max(0.0, seconds * rate);
    if (decoder_->info().frameCount > 0)
        frame = std::min(frame, static_cast<double>(decoder_->info().frameCount));
    sourceFrame_ = frame;
    if (pausing_)
        seekDuringPause_ = frame;
    if (state_ == PlaybackState::playing && renderer_ && !pausing_) {
        renderer_->seek(static_cast<int64_t>(std::llround(frame)));
        return;
    }
    publishPosition(frame);
}

// Remembered even without a renderer, since play() hands the stored channel, band and loop over
// each time.
void AudioOutputWorker::setChannel(const ChannelSelection& channel) {
    channel_ = channel;
    if (renderer_)
        renderer_->setChannel(channel);
}

void AudioOutputWorker::setBand(std::optional<FrequencyBand> band) {
    band_ = band;
    if (renderer_)
        renderer_->setBand(band);
}

// Seconds become frames only with a decoder's rate at hand, so without an open file the loop is
// cleared. At 44100 Hz, 1.5 s is frame 66150.
void AudioOutputWorker::setLoop(std::optional<std::pair<double, double>> seconds) {
    loop_.reset();
    if (seconds && decoder_) {
        const double rate = decoder_->info().sampleRate;
        loop_ = LoopPassage{static_cast<int64_t>(std::llround(seconds->first * rate)),
                            static_cast<int64_t>(std::llround(seconds->second * rate))};
    }
    if (renderer_)
        renderer_->setLoop(loop_);
}

void AudioOutputWorker::setVolume(double volume) {
    volume_ = std::clamp(volume, 0.0, 1.0);
    volumeRamp_.setTarget(static_cast<float>(volume_));
}

// Counts frames at the device's rate, not the file's: 250000 µs at 48000 Hz is 12000. The clock
// turns them into source frames.
int64_t AudioOutputWorker::playedFrames() const {
    if (!sink_)
        return 0;
    return static_cast<int64_t>(static_cast<double>(sink_->processedUSecs()) * format_.sampleRate() / 1e6);
}

void AudioOutputWorker::fill() {
    if (!sink_ || !output_ || !renderer_)
        return;
    const int bytesPerFrame = format_.bytesPerFrame();
    // Bytes the sink refused last time go first, and nothing new is rendered until they are gone,
    // which keeps the samples in order.
    if (!unwritten_.isEmpty()) {
        const qint64 wrote = output_->write(unwritten_);
        if (wrote > 0)
            unwritten_.remove(0, wrote);
        if (!unwritten_.isEmpty())
            return;
    }
    // Free space in whole frames; fewer than 64 is left to a later tick. rendered_ holds one float
    // per frame, so its size compares directly with this.
    const int64_t room = sink_->bytesFree() / bytesPerFrame;
    if (room < 64 || !renderer_->sounding())
        return;
    rendered_.clear();
    try {
        while (static_cast<int64_t>(rendered_.size()) < room && renderer_->sounding()) {
            const auto block = renderer_->render(rendered_, room - static_cast<int64_t>(rendered_.size()));
            // Each block is logged with the source frame it came from, so that played frames can
            // later be traced back to a place in the file.
            clock_.append(block.sourceFrame, block.frames);
            if (!renderer_->sounding() || block.frames == 0)
                break;
        }
    } catch (const TonaroError& error) {
        fail(PlaybackNotice::unreadable(QString::fromStdString(error.message())));
        return;
    }
    volumeRamp_.apply(rendered_);
    OutputSamples::append(rendered_, format_, unwritten_);
    const qint64 wrote = output_->write(unwritten_);
    if (wrote > 0)
        unwritten_.remove(0, wrote);
    // Rendering ended in this call, so the wait for the last frames is timed from here.
    if (!renderer_->sounding())
        tailTimer_.start();
}

void AudioOutputWorker::tick() {
    if (!sink_)
        return;
    const qint64 processed = sink_->processedUSecs();
    const int64_t played = playedFrames();
    const double heard = clock_.sourceFrameAt(played);
    clock_.discardBefore(played);
    publishPosition(heard);

    // Progress: the server's clock moves while there is sound it has not played.
    const bool waiting = clock_.written() > played + static_cast<int64_t>(0.02 * format_.sampleRate());
    if (processed != lastProcessed_ || !waiting) {
        lastProcessed_ = processed;
        stallTimer_.start();
    } else if (stallTimer_.elapsed() > stallMilliseconds) {
        loseOutput();
        return;
    }

    if (renderer_ && renderer_->sounding()) {
        fill();
        return;
    }
    // Nothing more to send: wait for the last frames to be heard, then let the stream go.
    const bool heardAll = played >= clock_.written() - static_cast<int64_t>(0.002 * format_.sampleRate());
    if (!heardAll && tailTimer_.isValid() && tailTimer_.elapsed() < tailMilliseconds)
        return;
    const bool ended = renderer_ && renderer_->reachedEnd();
    // After a pause, playback resumes at the source frame following the last one written, unless a
    // seek made during the fade-out replaces it. This must be settled before stopSink(), which
    // clears that seek.
    sourceFrame_ = ended ? static_cast<double>(renderer_->sourceFrames()) : clock_.sourceFrameAt(clock_.written());
    if (seekDuringPause_)
        sourceFrame_ = *seekDuringPause_;
    publishPosition(sourceFrame_);
    stopSink();
    setState(ended ? PlaybackState::stopped : PlaybackState::paused);
}

} // namespace tonaro
