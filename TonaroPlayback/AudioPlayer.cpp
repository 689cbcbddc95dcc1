/*
 * Forwards each command as a queued call to a worker on its own thread and mirrors the worker's
 * state back here. Commands run in the order they were posted. The playback position skips the
 * queue: both sides hold the same cell, which the worker writes and position() reads.
 */
#include "TonaroPlayback/AudioPlayer.h"

#include "TonaroPlayback/AudioOutputWorker.h"

namespace tonaro {

AudioPlayer::AudioPlayer(QObject* parent) : QObject(parent), position_(std::make_shared<PlaybackPositionCell>()) {
    thread_.setObjectName(QStringLiteral("Reproducción"));
}

AudioPlayer::~AudioPlayer() {
    // The blocking call returns only once the worker is deleted, so the thread's event loop must
    // still be running; quit() therefore comes afterwards. Calling this from the playback thread
    // itself would deadlock.
    if (worker_) {
        // The sound server's stream belongs to the playback thread and is let go there.
        QMetaObject::invokeMethod(worker_, [worker = worker_] { delete worker; }, Qt::BlockingQueuedConnection);
        worker_ = nullptr;
    }
    thread_.quit();
    thread_.wait();
}

AudioOutputWorker* AudioPlayer::worker() {
    if (!worker_) {
        thread_.start();
        auto worker = std::make_unique<AudioOutputWorker>(position_);
        worker->moveToThread(&thread_);
        // The worker emits on its own thread, and with this object as context Qt queues the lambda
        // to the player's thread, so state_ is touched only there.
        connect(worker.get(), &AudioOutputWorker::stateChanged, this, [this](int state) {
            state_ = static_cast<PlaybackState>(state);
            emit stateChanged();
        });
        connect(worker.get(), &AudioOutputWorker::failed, this, &AudioPlayer::failed);
        worker_ = worker.release();
    }
    return worker_;
}

// The call runs later, so the lambdas passed in capture their arguments by value; a reference to a
// caller's local could dangle by then.
template <typename Call> void AudioPlayer::post(Call call) {
    AudioOutputWorker* target = worker();
    QMetaObject::invokeMethod(target, [target, call] { call(*target); }, Qt::QueuedConnection);
}

double AudioPlayer::position() const { return position_->seconds.load(); }

void AudioPlayer::open(const std::filesystem::path& path, int64_t streamIndex) {
    // Zeroed here as well, so position() need not wait for the queued open to stop showing the
    // previous file's time.
    position_->seconds.store(0.0);
    post([path, streamIndex](AudioOutputWorker& w) { w.open(path, streamIndex); });
}

void AudioPlayer::close() {
    // With no worker there is nothing to close, and posting would start the thread just for that.
    if (!worker_)
        return;
    post([](AudioOutputWorker& w) { w.close(); });
}

void AudioPlayer::play() {
    post([](AudioOutputWorker& w) { w.play(); });
}

void AudioPlayer::pause() {
    post([](AudioOutputWorker& w) { w.pause(); });
}

void AudioPlayer::seek(double seconds) {
    post([seconds](AudioOutputWorker& w) { w.seek(seconds); });
}

void AudioPlayer::setChannel(const ChannelSelection& channel) {
    post([channel](AudioOutputWorker& w) { w.setChannel(channel); });
}

void AudioPlayer::setBand(std::optional<FrequencyBand> band) {
    post([band](AudioOutputWorker& w) { w.setBand(band); });
}

void AudioPlayer::setLoop(std::optional<std::pair<double, double>> seconds) {
    post([seconds](AudioOutputWorker& w) { w.setLoop(seconds); });
}

void AudioPlayer::setVolume(double volume) {
    post([volume](AudioOutputWorker& w) { w.setVolume(volume); });
}

} // namespace tonaro
