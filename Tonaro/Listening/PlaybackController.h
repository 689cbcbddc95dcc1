#pragma once

#include "Tonaro/Spectrogram/SpectrogramCoordinateMapper.h"
#include "Tonaro/Spectrogram/SpectrogramViewModel.h"
#include "TonaroPlayback/AudioPlayer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <optional>

namespace tonaro {

// Listening in the spectrogram window: play and pause, the playhead and its place on the picture, the loop
// passage and "Repetir", "Solo la banda visible" and the volume. It plays the file and stream the window
// shows, with the channel chosen there, read afresh from the file. Opening another file, changing the
// stream, cancelling or a failed analysis stop it. While playing, the playhead is read about 30 times a
// second and the view follows it when it leaves the visible range, unless the user moved the view a moment
// ago; while paused nothing ticks. Main thread only.
class PlaybackController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canPlay READ canPlay NOTIFY availabilityChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY stateChanged)
    Q_PROPERTY(QString playLabel READ playLabel NOTIFY stateChanged)
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    // "0:01.2 / 0:05.0".
    Q_PROPERTY(QString timeText READ timeText NOTIFY positionChanged)
    // The playhead across the visible picture, 0 at its left edge and 1 at its right; shown while within.
    Q_PROPERTY(double playheadX READ playheadX NOTIFY playheadChanged)
    Q_PROPERTY(bool showsPlayhead READ showsPlayhead NOTIFY playheadChanged)
    Q_PROPERTY(bool repeat READ repeat NOTIFY loopChanged)
    Q_PROPERTY(bool hasLoop READ hasLoop NOTIFY loopChanged)
    Q_PROPERTY(double loopStartX READ loopStartX NOTIFY playheadChanged)
    Q_PROPERTY(double loopEndX READ loopEndX NOTIFY playheadChanged)
    // "Bucle 0:01.8 – 0:02.4", or empty.
    Q_PROPERTY(QString loopText READ loopText NOTIFY loopChanged)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
    // "Volumen 80 %".
    Q_PROPERTY(QString volumeText READ volumeText NOTIFY volumeChanged)
    Q_PROPERTY(bool bandOnly READ bandOnly NOTIFY bandChanged)
    // "Solo la banda visible" needs a zoomed frequency axis.
    Q_PROPERTY(bool canLimitBand READ canLimitBand NOTIFY bandChanged)
    // "Banda 15.0 kHz – 20.0 kHz" while the band alone is heard, or empty.
    Q_PROPERTY(QString bandText READ bandText NOTIFY bandChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)

  public:
    static constexpr double volumeStep = 0.1;
    static constexpr const char* volumeKey = "playback/volume";

    // The volume is kept in `settings` (none: not kept).
    PlaybackController(SpectrogramViewModel& viewModel, std::shared_ptr<QSettings> settings,
                       QObject* parent = nullptr);
    ~PlaybackController() override;

    bool canPlay() const;
    bool isPlaying() const { return player_.state() == PlaybackState::playing; }
    QString playLabel() const;
    double position() const { return position_; }
    QString timeText() const;
    double playheadX() const;
    bool showsPlayhead() const;
    bool repeat() const { return repeat_; }
    bool hasLoop() const { return loop_.has_value(); }
    double loopStartX() const;
    double loopEndX() const;
    QString loopText() const;
    double volume() const { return volume_; }
    QString volumeText() const;
    bool bandOnly() const { return bandOnly_; }
    bool canLimitBand() const;
    QString bandText() const;
    QString notice() const { return notice_; }

    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    // Pauses and forgets where it was: the next play starts at the beginning.
    Q_INVOKABLE void stop();
    Q_INVOKABLE void goToStart();
    Q_INVOKABLE void seekTo(double seconds);
    // The playhead to the point `x` across the visible picture (0 … 1).
    Q_INVOKABLE void seekToX(double x);
    // The passage between two points across the visible picture; "Repetir" turns on with it.
    Q_INVOKABLE void setLoopX(double fromX, double toX);
    Q_INVOKABLE void clearLoop();
    Q_INVOKABLE void toggleRepeat();
    Q_INVOKABLE void toggleBandOnly();
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void stepVolume(bool up);
    Q_INVOKABLE void dismissNotice();

    const AudioPlayer& player() const { return player_; }

  signals:
    void availabilityChanged();
    void stateChanged();
    void positionChanged();
    void playheadChanged();
    void loopChanged();
    void volumeChanged();
    void bandChanged();
    void noticeChanged();

  private:
    SpectrogramCoordinateMapper mapper() const;
    double duration() const;
    void followFile();
    void applyChannel();
    void applyLoop();
    void applyBand();
    void readPosition();
    void follow();
    void showNotice(const QString& text);

    QPointer<SpectrogramViewModel> viewModel_;
    std::shared_ptr<QSettings> settings_;
    AudioPlayer player_;
    QTimer ticker_;
    QTimer noticeTimer_;
    std::optional<std::pair<std::filesystem::path, int64_t>> opened_;
    double position_ = 0.0;
    // What the last tick showed: a tick that changes neither the time text nor the playhead by a visible
    // amount tells nobody, so the window does not draw a frame for it.
    QString shownTime_;
    double shownPlayheadX_ = -1.0;
    std::optional<std::pair<double, double>> loop_; // seconds
    bool repeat_ = false;
    bool bandOnly_ = false;
    std::optional<FrequencyBand> appliedBand_;
    double volume_ = 0.8;
    QString notice_;
    bool movingView_ = false;
    QElapsedTimer sinceUserMovedView_;
};

} // namespace tonaro
