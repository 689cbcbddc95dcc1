#pragma once

#include "TonaroDecoding/DecoderRegistry.h"
#include "TonaroPlayback/GainRamp.h"
#include "TonaroPlayback/PlaybackClock.h"
#include "TonaroPlayback/PlaybackRenderer.h"
#include "TonaroPlayback/PlaybackState.h"

#include <QAudioFormat>
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <optional>

class QAudioSink;
class QIODevice;

namespace tonaro {

// Lives on the playback thread: owns the decoder, the renderer and the sound server's stream, and keeps the
// stream fed from a short timer. Everything that may wait for the sound server happens here, never on the
// window's thread. Its methods are called on its own thread (AudioPlayer queues them).
class AudioOutputWorker : public QObject {
    Q_OBJECT
public:
    explicit AudioOutputWorker(std::shared_ptr<PlaybackPositionCell> position);
    ~AudioOutputWorker() override;

    void open(const std::filesystem::path& path, int64_t streamIndex);
    void close();
    void play();
    void pause();
    void seek(double seconds);
    void setChannel(const ChannelSelection& channel);
    void setBand(std::optional<FrequencyBand> band);
    void setLoop(std::optional<std::pair<double, double>> seconds);
    void setVolume(double volume);

signals:
    void stateChanged(int state);
    void failed(const QString& message);

private:
    void tick();
    bool startSink();
    void stopSink();
    void fill();
    void publishPosition(double sourceFrame);
    void setState(PlaybackState state);
    void fail(const QString& message);
    void loseOutput();
    int64_t playedFrames() const;

    std::shared_ptr<PlaybackPositionCell> position_;
    DecoderRegistry registry_;
    std::filesystem::path path_;
    int64_t streamIndex_ = 0;
    std::shared_ptr<AudioDecoding> decoder_;
    std::unique_ptr<PlaybackRenderer> renderer_;
    std::unique_ptr<QAudioSink> sink_;
    QPointer<QIODevice> output_;
    QAudioFormat format_;
    PlaybackClock clock_;
    QTimer timer_{this};
    QByteArray unwritten_;
    std::vector<float> rendered_;

    ChannelSelection channel_;
    std::optional<FrequencyBand> band_;
    std::optional<LoopPassage> loop_;
    double volume_ = 1.0;
    GainRamp volumeRamp_{1, 1.0f};

    PlaybackState state_ = PlaybackState::stopped;
    double sourceFrame_ = 0.0; // where playback resumes
    bool pausing_ = false;
    std::optional<double> seekDuringPause_; // a seek made while the pause's fade-out still plays
    QElapsedTimer tailTimer_;  // since the last frame went out, while waiting for it to be heard
    QElapsedTimer stallTimer_; // since the server last reported progress
    qint64 lastProcessed_ = -1;
};

} // namespace tonaro
