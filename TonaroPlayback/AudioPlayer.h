#pragma once

#include "TonaroDomain/ChannelSelection.h"
#include "TonaroPlayback/FrequencyBand.h"
#include "TonaroPlayback/PlaybackState.h"

#include <QObject>
#include <QThread>

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

namespace tonaro {

class AudioOutputWorker;

// Plays one stream of one file through the sound server. Lives on the window's thread and never waits for
// the sound server: every command is handed to a playback thread of its own (started on first use), which
// decodes the file afresh (nothing is shared with the analysis) and reports back through the signals.
class AudioPlayer : public QObject {
    Q_OBJECT
public:
    explicit AudioPlayer(QObject* parent = nullptr);
    ~AudioPlayer() override;

    // Stops what plays and prepares `streamIndex` of `path`, at its start.
    void open(const std::filesystem::path& path, int64_t streamIndex);
    // Stops and forgets the file.
    void close();
    void play();
    void pause();
    // Moves the playhead; while playing the sound fades over to the new place.
    void seek(double seconds);
    void setChannel(const ChannelSelection& channel);
    void setBand(std::optional<FrequencyBand> band);
    // A passage [start, end) in seconds that repeats; none plays on.
    void setLoop(std::optional<std::pair<double, double>> seconds);
    // 0 … 1, applied to the samples (not the system's volume).
    void setVolume(double volume);

    PlaybackState state() const { return state_; }
    // The time heard, in seconds of the file; readable at any moment without waiting.
    double position() const;

signals:
    void stateChanged();
    // A notice in Spanish: no output, the output lost, the file unreadable. Playback has stopped.
    void failed(const QString& message);

private:
    AudioOutputWorker* worker();
    template <typename Call> void post(Call call);

    std::shared_ptr<PlaybackPositionCell> position_;
    QThread thread_;
    AudioOutputWorker* worker_ = nullptr; // lives on thread_, deleted there
    PlaybackState state_ = PlaybackState::stopped;
};

} // namespace tonaro
