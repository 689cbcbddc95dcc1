/*
 * Connects an audio player to the spectrogram view model. Signals from the view model lead to
 * followFile(), applyChannel() and applyBand(), which bring the player in line with the file,
 * stream, channel and zoom on show. While playing, a timer calls readPosition(), which updates
 * position_, emits only visible changes and lets follow() pan the view. mapper() converts between
 * seconds and fractions of the visible picture, for the playhead as well as for clicks and drags.
 * opened_ holds the file and stream given to the player; without it, seeking and looping do
 * nothing.
 */
#include "Tonaro/Listening/PlaybackController.h"

#include "Tonaro/Presentation/ValueFormatting.h"
#include "Tonaro/Spectrogram/SpectrogramAxisLayout.h"

#include <algorithm>
#include <cmath>

namespace tonaro {
namespace {
constexpr int tickMilliseconds = 33;
// A view the user moved this recently is left where it is.
constexpr qint64 userViewMilliseconds = 2000;
constexpr int noticeMilliseconds = 5000;
} // namespace

PlaybackController::PlaybackController(SpectrogramViewModel& viewModel, std::shared_ptr<QSettings> settings,
                                       QObject* parent)
    : QObject(parent), viewModel_(&viewModel), settings_(std::move(settings)) {
    // With no stored value the default volume_ is kept. A value outside the range is pulled into
    // it, and one that is not a number reads as 0.
    if (settings_)
        volume_ = std::clamp(settings_->value(QLatin1String(volumeKey), volume_).toDouble(), 0.0, 1.0);
    player_.setVolume(volume_);
    ticker_.setInterval(tickMilliseconds);
    connect(&ticker_, &QTimer::timeout, this, &PlaybackController::readPosition);
    noticeTimer_.setSingleShot(true);
    noticeTimer_.setInterval(noticeMilliseconds);
    connect(&noticeTimer_, &QTimer::timeout, this, &PlaybackController::dismissNotice);

    connect(&player_, &AudioPlayer::stateChanged, this, [this] {
        if (isPlaying())
            ticker_.start();
        else
            ticker_.stop();
        // Read once more after the ticker stops, since the last tick may lie up to 33 ms behind
        // the place where playback paused.
        readPosition();
        emit stateChanged();
    });
    connect(&player_, &AudioPlayer::failed, this, &PlaybackController::showNotice);

    connect(&viewModel, &SpectrogramViewModel::infoChanged, this, &PlaybackController::followFile);
    connect(&viewModel, &SpectrogramViewModel::phaseChanged, this, [this] {
        const auto kind = viewModel_->phase().kind;
        // Playback is paused but the file stays open. After a cancelled analysis it can be played
        // again; after a failed one canPlay() refuses.
        if (kind == SpectrogramViewModel::PhaseKind::cancelled || kind == SpectrogramViewModel::PhaseKind::failed)
            pause();
        emit availabilityChanged();
    });
    connect(&viewModel.display(), &SpectrogramDisplaySettings::settingsChanged, this, [this] {
        // Settings change for many reasons, and followFile() returns early when the stream is the
        // same, so the channel has to be applied separately.
        followFile();
        applyChannel();
    });
    connect(&viewModel.display(), &SpectrogramDisplaySettings::channelOptionsChanged, this,
            &PlaybackController::applyChannel);
    connect(&viewModel.display(), &SpectrogramDisplaySettings::frequencyScaleChanged, this,
            &PlaybackController::applyBand);
    connect(&viewModel.viewportController(), &SpectrogramViewportController::viewportChanged, this, [this] {
        // follow() pans through the same controller; movingView_ keeps its pans from counting as
        // the user's, which would hold the view still for two seconds.
        if (!movingView_)
            sinceUserMovedView_.start();
        applyBand();
        emit playheadChanged();
    });
    // A file may already be on show before these connections exist, so it is picked up here.
    followFile();
}

// Members declared after player_, the ticker among them, are destroyed before it. Closing here
// lets a resulting state change still find them alive.
PlaybackController::~PlaybackController() { player_.close(); }

// Built afresh on each call, so a change of viewport or scale needs no cache to be updated.
// Without a store the layout is passed as null.
SpectrogramCoordinateMapper PlaybackController::mapper() const {
    const std::shared_ptr<SpectrogramStore>& store = viewModel_->store();
    return SpectrogramAxisLayout::canvasMapper(viewModel_->viewportController().viewport(),
                                               viewModel_->display().frequencyScale(),
                                               store ? &store->spectrogram().layout : nullptr, viewModel_->info());
}

double PlaybackController::duration() const { return viewModel_->info() ? viewModel_->info()->duration() : 0.0; }

// The file and stream the window shows; another one stops playback and starts over at its beginning.
void PlaybackController::followFile() {
    std::optional<std::pair<std::filesystem::path, int64_t>> shown;
    if (const auto& info = viewModel_->info())
        shown = std::pair{info->path, viewModel_->display().settings().streamIndex};
    // The same file and stream: playback, position and loop go on undisturbed.
    if (shown == opened_)
        return;
    opened_ = shown;
    position_ = 0.0;
    loop_.reset();
    repeat_ = false;
    if (shown) {
        player_.open(shown->first, shown->second);
        applyChannel();
        applyBand();
        // loop_ was reset above, so this takes the previous file's passage away from the player.
        applyLoop();
    } else {
        player_.close();
    }
    emit availabilityChanged();
    emit positionChanged();
    emit playheadChanged();
    emit loopChanged();
}

void PlaybackController::applyChannel() { player_.setChannel(viewModel_->display().settings().channel); }

void PlaybackController::applyLoop() {
    // With repeat off the passage stays in loop_, so turning repeat on again brings it back.
    player_.setLoop(repeat_ ? loop_ : std::nullopt);
}

void PlaybackController::applyBand() {
    std::optional<FrequencyBand> band;
    // bandOnly_ is the user's wish and outlasts zooming out: the band is lifted while the full
    // axis is visible and returns with the next zoom.
    if (bandOnly_ && canLimitBand()) {
        const auto [low, high] = mapper().visibleFrequencyRange();
        band = FrequencyBand{low, high};
    }
    // Scrolling in time also ends up here; the comparison spares the player a band it already has.
    if (band != appliedBand_) {
        appliedBand_ = band;
        player_.setBand(band);
    }
    // Emitted even when the band is the same, because bandOnly or canLimitBand may have changed.
    emit bandChanged();
}

bool PlaybackController::canPlay() const {
    return opened_.has_value() && viewModel_->phase().kind != SpectrogramViewModel::PhaseKind::failed;
}

QString PlaybackController::playLabel() const {
    return isPlaying() ? QStringLiteral("Pausa") : QStringLiteral("Reproducir");
}

QString PlaybackController::timeText() const {
    return QStringLiteral("%1 / %2").arg(ValueFormatting::timeLabel(position_, true), ValueFormatting::timeLabel(duration(), true));
}

double PlaybackController::playheadX() const { return mapper().xFraction(position_); }

bool PlaybackController::showsPlayhead() const {
    // Without a store there is no picture to draw the playhead on, though the file may already be
    // playing.
    if (!opened_ || !viewModel_->store())
        return false;
    const double x = playheadX();
    return x >= 0.0 && x <= 1.0;
}

// The result can fall below 0 or above 1 when the passage lies partly or wholly outside the view.
double PlaybackController::loopStartX() const { return loop_ ? mapper().xFraction(loop_->first) : 0.0; }

double PlaybackController::loopEndX() const { return loop_ ? mapper().xFraction(loop_->second) : 0.0; }

QString PlaybackController::loopText() const {
    if (!loop_)
        return {};
    return QStringLiteral("Bucle %1 – %2").arg(ValueFormatting::timeLabel(loop_->first, true), ValueFormatting::timeLabel(loop_->second, true));
}

QString PlaybackController::volumeText() const {
    // Rounded rather than cut off: 0.29 * 100 is slightly below 29 in floating point and would
    // otherwise read as 28.
    return QStringLiteral("Volumen %1 %").arg(static_cast<int>(std::lround(volume_ * 100.0)));
}

bool PlaybackController::canLimitBand() const {
    const SpectrogramViewport& viewport = viewModel_->viewportController().viewport();
    // The viewport holds fractions of the whole axis, so 0 to 1 is the full range and leaves
    // nothing to limit.
    return opened_.has_value() && (viewport.frequencyStart > 0.0 || viewport.frequencyEnd < 1.0);
}

QString PlaybackController::bandText() const {
    // Taken from the band given to the player, not from bandOnly_, so it is empty while the wish
    // has no effect.
    if (!appliedBand_)
        return {};
    return QStringLiteral("Banda %1 – %2")
        .arg(ValueFormatting::frequencyLabel(appliedBand_->lowHz, true), ValueFormatting::frequencyLabel(appliedBand_->highHz, true));
}

void PlaybackController::togglePlay() {
    if (isPlaying())
        pause();
    else
        play();
}

void PlaybackController::play() {
    if (!canPlay())
        return;
    player_.play();
}

void PlaybackController::pause() { player_.pause(); }

void PlaybackController::stop() {
    player_.pause();
    seekTo(0.0);
}

// Goes to the start of the passage while it repeats, unlike stop(), which goes back to 0.
void PlaybackController::goToStart() { seekTo(loop_ && repeat_ ? loop_->first : 0.0); }

void PlaybackController::seekTo(double seconds) {
    if (!opened_)
        return;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. position_ is set at once because no tick updates it while paused.
    position_ = std::clamp(seconds, 0.0, std::max(0.0, duration()));
    player_.seek(position_);
    emit positionChanged();
    emit playheadChanged();
}

void PlaybackController::seekToX(double x) { seekTo(mapper().time(std::clamp(x, 0.0, 1.0))); }

void PlaybackController::setLoopX(double fromX, double toX) {
    if (!opened_)
        return;
    const SpectrogramCoordinateMapper map = mapper();
    // Ordering the two points lets a drag go either way, and clamping ends it at the picture's
    // edge: from 0.7 to -0.1 gives 0.0 to 0.7.
    double from = map.time(std::clamp(std::min(fromX, toX), 0.0, 1.0));
    double to = map.time(std::clamp(std::max(fromX, toX), 0.0, 1.0));
    // A passage shorter than a twentieth of a second is a click, not a drag.
    if (to - from < 0.05)
        return;
    loop_ = std::pair{from, to};
    repeat_ = true;
    applyLoop();
    seekTo(from);
    emit loopChanged();
    emit playheadChanged();
}

void PlaybackController::clearLoop() {
    loop_.reset();
    repeat_ = false;
    applyLoop();
    emit loopChanged();
    // The loop's edges are notified through playheadChanged, so it is needed here although the
    // playhead has not moved.
    emit playheadChanged();
}

void PlaybackController::toggleRepeat() {
    if (!opened_)
        return;
    repeat_ = !repeat_;
    applyLoop();
    emit loopChanged();
}

void PlaybackController::toggleBandOnly() {
    bandOnly_ = !bandOnly_;
    applyBand();
}

void PlaybackController::setVolume(double volume) {
    volume = std::clamp(volume, 0.0, 1.0);
    // An unchanged volume is neither written to the settings nor announced.
    if (volume == volume_)
        return;
    volume_ = volume;
    player_.setVolume(volume_);
    if (settings_)
        settings_->setValue(QLatin1String(volumeKey), volume_);
    emit volumeChanged();
}

void PlaybackController::stepVolume(bool up) {
    // Rounds to tenths so that steps do not gather floating-point error and an odd value falls
    // into line: 0.83 up gives 0.93, then 0.9. A step beyond either end is clamped by setVolume().
    setVolume(std::round((volume_ + (up ? volumeStep : -volumeStep)) * 10.0) / 10.0);
}

void PlaybackController::showNotice(const QString& text) {
    notice_ = text;
    // Starting a running timer restarts it, so a new notice gets its full five seconds.
    noticeTimer_.start();
    emit noticeChanged();
}

void PlaybackController::dismissNotice() {
    // The timer keeps running after a dismissal by hand; its timeout then finds nothing to clear
    // and emits nothing.
    if (notice_.isEmpty())
        return;
    notice_.clear();
    emit noticeChanged();
}

void PlaybackController::readPosition() {
    const double now = player_.position();
    if (now == position_)
        return;
    position_ = now;
    // Each tick that tells a change costs the window a frame. The time changes ten times a second; the
    // playhead rides along in the same frame, and between those only when it has moved about a pixel (on a
    // short file or a zoomed view), so a long file plays at ten frames a second instead of thirty.
    constexpr double visibleStep = 1.0 / 1024.0;
    const double x = playheadX();
    // The formatted text is compared, not the seconds, so a change too small to be displayed costs
    // nothing.
    if (const QString time = timeText(); time != shownTime_) {
        shownTime_ = time;
        emit positionChanged();
        if (x != shownPlayheadX_) {
            shownPlayheadX_ = x;
            emit playheadChanged();
        }
    } else if (std::abs(x - shownPlayheadX_) >= visibleStep) {
        // The reference moves only when a change is announced, so small steps add up until they
        // reach visibleStep instead of being lost.
        shownPlayheadX_ = x;
        emit playheadChanged();
    }
    // The reading taken on a pause updates the position but does not turn the page.
    if (isPlaying())
        follow();
}

// Keeps the playhead in view: when it leaves the visible time range the view turns the page, so that it
// comes in again near the left edge.
void PlaybackController::follow() {
    // The timer is invalid until the user first moves the view, and following is not held back
    // until then.
    if (sinceUserMovedView_.isValid() && sinceUserMovedView_.elapsed() < userViewMilliseconds)
        return;
    const double total = duration();
    const SpectrogramViewport& viewport = viewModel_->viewportController().viewport();
    const double span = viewport.timeEnd - viewport.timeStart;
    // With the whole file in view there is no page to turn; a total of 0 would also break the
    // division below.
    if (total <= 0.0 || span >= 1.0)
        return;
    const double x = playheadX();
    if (x >= 0.0 && x <= 1.0)
        return;
    // Places the playhead 5 % into the page. For 200 s with a span of 0.1 and the position at 100
    // s, the target is 0.5 - 0.005 = 0.495, a view from 99 s to 119 s. At 199 s the result 0.99 is
    // held to 0.9, so the view ends with the file.
    const double target = std::clamp(position_ / total - 0.05 * span, 0.0, 1.0 - span);
    movingView_ = true;
    // The shift is given in widths of the visible span: from a start of 0.4 to 0.495 with span 0.1
    // it is 0.95. The flag must be set around the call, because viewportChanged is handled while
    // pan() runs.
    viewModel_->viewportController().pan((target - viewport.timeStart) / span, 0.0);
    movingView_ = false;
}

} // namespace tonaro
