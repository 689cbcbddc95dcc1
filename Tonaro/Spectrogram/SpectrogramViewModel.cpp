#include "Tonaro/SpectrogramViewModel.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace tonaro {

namespace {

// Asks for `drain` to run on the view model's thread whenever the stream has news. The notifier runs on the
// engine's thread; the queued call is dropped if the view model is gone by then.
template <class Drain>
void deliverOnMainThread(EventStream<AnalysisEvent>& stream, SpectrogramViewModel* viewModel, Drain drain) {
    QPointer<SpectrogramViewModel> target(viewModel);
    stream.setNotifier([target, drain] {
        if (!target)
            return;
        QMetaObject::invokeMethod(
            target.data(),
            [target, drain] {
                if (target)
                    drain(target.data());
            },
            Qt::QueuedConnection);
    });
}

} // namespace

SpectrogramViewModel::SpectrogramViewModel(std::shared_ptr<AudioAnalyzing> analyzer,
                                           std::shared_ptr<FilePicking> filePicker,
                                           std::shared_ptr<ImageExporting> imageExporter,
                                           std::shared_ptr<PreferencesStoring> preferences,
                                           std::shared_ptr<RecentFilesStoring> recentFiles, QObject* parent,
                                           Logger logger)
    : QObject(parent), analyzer_(std::move(analyzer)), filePicker_(std::move(filePicker)),
      imageExporter_(std::move(imageExporter)), preferences_(std::move(preferences)),
      recentFiles_(std::move(recentFiles)), logger_(std::move(logger)) {
    const UserPreferences stored = preferences_->load();
    palette_ = stored.palette;
    decibelRange_ = stored.decibelRange;
    showsQualityPanel_ = stored.showsQualityPanel;
    frequencyScale_ = stored.usesLogarithmicFrequency ? FrequencyScale::logarithmic : FrequencyScale::linear;
    settings_.fftSize = stored.fftSize;
    settings_.window = stored.window;
    settings_.maximumColumnCount = overviewColumnCount;
    recentURLs_ = recentFiles_->recentURLs();

    detailTimer_.setSingleShot(true);
    detailTimer_.setInterval(detailDelay);
    connect(&detailTimer_, &QTimer::timeout, this, &SpectrogramViewModel::runPendingDetail);
}

SpectrogramViewModel::~SpectrogramViewModel() {
    // Streams stop their workers before the rest of the object goes.
    analysisStream_.reset();
    detailRun_.reset();
}

void SpectrogramViewModel::presentOpenPanel() {
    QPointer<SpectrogramViewModel> self(this);
    filePicker_->chooseAudioFile(analyzer_->supportedFileExtensions(),
                                 [self](std::optional<std::filesystem::path> file) {
                                     if (self && file)
                                         self->open(*file);
                                 });
}

void SpectrogramViewModel::open(const std::filesystem::path& file) {
    currentURL_ = file;
    recentFiles_->noteOpened(file);
    setRecentURLs(recentFiles_->recentURLs());
    SpectrogramSettings settings = settings_;
    settings.channel = ChannelSelection::mix();
    settings.streamIndex = 0;
    setSettings(settings);
    setViewportValue(SpectrogramViewport::full());
    startAnalysis(file);
}

void SpectrogramViewModel::startAnalysis(const std::filesystem::path& file) {
    analysisStream_.reset();
    clearDetail();
    const int64_t generation = ++generation_;
    setPhase(Phase::analyzing());
    setProgress(0.0);
    if (quality_) {
        quality_.reset();
        emit qualityChanged();
    }
    setNotice(std::nullopt);

    analysisStream_ = std::make_unique<EventStream<AnalysisEvent>>(analyzer_->analyze(file, settings_));
    deliverOnMainThread(*analysisStream_, this,
                        [generation](SpectrogramViewModel* self) { self->drainAnalysis(generation); });
}

void SpectrogramViewModel::drainAnalysis(int64_t generation) {
    while (generation == generation_ && analysisStream_) {
        auto event = analysisStream_->tryNext();
        if (!event)
            break;
        handle(std::move(*event), generation);
    }
    if (generation != generation_ || !analysisStream_ || !analysisStream_->isEnded())
        return;
    std::optional<TonaroError> error =
        analysisStream_->wasCancelled() ? std::nullopt : analysisStream_->error();
    analysisStream_.reset();
    if (error) {
        logger_.error("Falló el análisis: %{public}s", {error->message()});
        setPhase(Phase::failed(*error));
    }
}

void SpectrogramViewModel::handle(AnalysisEvent event, int64_t generation) {
    if (auto* info = std::get_if<AudioFileInfo>(&event)) {
        info_ = std::move(*info);
        emit infoChanged();
        SpectrogramSettings settings = settings_;
        settings.channel = settings.channel.resolved(info_->channelCount);
        setSettings(settings);
    } else if (auto* layout = std::get_if<SpectrogramLayout>(&event)) {
        store_ = std::make_shared<SpectrogramStore>(generation, *layout);
        ++revision_;
        emit storeChanged();
        emit revisionChanged();
    } else if (auto* chunk = std::get_if<SpectrogramChunk>(&event)) {
        if (store_)
            store_->apply(*chunk);
        ++revision_;
        emit revisionChanged();
    } else if (auto* progress = std::get_if<AnalysisProgress>(&event)) {
        setProgress(progress->fraction);
    } else if (auto* result = std::get_if<AnalysisResult>(&event)) {
        info_ = std::move(result->info);
        emit infoChanged();
        quality_ = std::move(result->quality);
        emit qualityChanged();
        setProgress(1.0);
        setPhase(Phase::ready());
        ++revision_;
        emit revisionChanged();
    }
}

void SpectrogramViewModel::cancelAnalysis() {
    analysisStream_.reset();
}

void SpectrogramViewModel::restartIfOpen() {
    if (currentURL_)
        startAnalysis(*currentURL_);
}

void SpectrogramViewModel::setWindow(WindowFunction window) {
    if (window == settings_.window)
        return;
    SpectrogramSettings settings = settings_;
    settings.window = window;
    setSettings(settings);
    persistPreferences();
    restartIfOpen();
}

void SpectrogramViewModel::setFFTSize(FFTSize size) {
    if (size == settings_.fftSize)
        return;
    SpectrogramSettings settings = settings_;
    settings.fftSize = size;
    setSettings(settings);
    persistPreferences();
    restartIfOpen();
}

void SpectrogramViewModel::stepFFTSize(bool up) {
    // A stored size outside the limits steps back inside them.
    int64_t log2 =
        std::clamp<int64_t>(settings_.fftSize.log2, FFTSize::minimumLog2 - 1, FFTSize::maximumLog2 + 1);
    setFFTSize(FFTSize(up ? log2 + 1 : log2 - 1));
}

void SpectrogramViewModel::stepWindow(bool forward) {
    auto position = std::find(allWindowFunctions.begin(), allWindowFunctions.end(), settings_.window);
    size_t index =
        position == allWindowFunctions.end() ? 0 : static_cast<size_t>(position - allWindowFunctions.begin());
    setWindow(allWindowFunctions[(index + (forward ? 1 : 2)) % allWindowFunctions.size()]);
}

void SpectrogramViewModel::setChannel(ChannelSelection channel) {
    if (channel == settings_.channel)
        return;
    SpectrogramSettings settings = settings_;
    settings.channel = channel;
    setSettings(settings);
    restartIfOpen();
}

void SpectrogramViewModel::stepChannel(bool forward) {
    if (!info_ || info_->channelCount < 1)
        return;
    const int64_t count = info_->channelCount;
    setChannel(forward ? settings_.channel.next(count) : settings_.channel.previous(count));
}

void SpectrogramViewModel::setStreamIndex(qint64 index) {
    const int64_t available = info_ ? info_->streamCount : 1;
    if (index < 0 || index >= available || index == settings_.streamIndex)
        return;
    SpectrogramSettings settings = settings_;
    settings.streamIndex = index;
    settings.channel = ChannelSelection::mix();
    setSettings(settings);
    restartIfOpen();
}

void SpectrogramViewModel::stepStream(bool forward) {
    if (!info_ || info_->streamCount < 2)
        return;
    const int64_t count = info_->streamCount;
    // A current index outside the file's streams counts as stream 0.
    const int64_t current =
        settings_.streamIndex >= 0 && settings_.streamIndex < count ? settings_.streamIndex : 0;
    SpectrogramSettings settings = settings_;
    settings.streamIndex = (current + (forward ? 1 : count - 1)) % count;
    settings.channel = ChannelSelection::mix();
    setSettings(settings);
    restartIfOpen();
}

void SpectrogramViewModel::stepUpperLimit(bool up) {
    setDecibelRange(decibelRange_.shiftingUpper(up ? decibelStep : -decibelStep));
    persistPreferences();
}

void SpectrogramViewModel::stepLowerLimit(bool up) {
    setDecibelRange(decibelRange_.shiftingLower(up ? decibelStep : -decibelStep));
    persistPreferences();
}

void SpectrogramViewModel::resetDecibelRange() {
    setDecibelRange(DecibelRange());
    persistPreferences();
}

void SpectrogramViewModel::toggleFrequencyScale() {
    frequencyScale_ = isLogarithmic() ? FrequencyScale::linear : FrequencyScale::logarithmic;
    emit frequencyScaleChanged();
    persistPreferences();
}

void SpectrogramViewModel::setPalette(SpectrogramPalette palette) {
    if (palette != palette_) {
        palette_ = palette;
        emit paletteChanged();
    }
    persistPreferences();
}

void SpectrogramViewModel::toggleQualityPanel() {
    showsQualityPanel_ = !showsQualityPanel_;
    emit showsQualityPanelChanged();
    persistPreferences();
}

void SpectrogramViewModel::dismissNotice() {
    setNotice(std::nullopt);
}

void SpectrogramViewModel::persistPreferences() {
    UserPreferences record;
    record.palette = palette_;
    record.window = settings_.window;
    record.fftSize = settings_.fftSize;
    record.decibelRange = decibelRange_;
    record.usesLogarithmicFrequency = isLogarithmic();
    record.showsQualityPanel = showsQualityPanel_;
    preferences_->save(record);
}

void SpectrogramViewModel::setRecentURLs(std::vector<std::filesystem::path> urls) {
    recentURLs_ = std::move(urls);
    emit recentURLsChanged();
}

QStringList SpectrogramViewModel::recentFiles() const {
    QStringList files;
    for (const auto& url : recentURLs_)
        files.append(QString::fromStdString(url.string()));
    return files;
}

void SpectrogramViewModel::zoom(double factor, double x, double y, bool onFrequencyAxis) {
    if (!store_ || !std::isfinite(factor) || !(factor > 0.0))
        return;
    if (onFrequencyAxis)
        setViewportValue(
            viewport_.zoomingFrequency(factor, std::isfinite(y) ? std::clamp(y, 0.0, 1.0) : 0.5));
    else
        setViewportValue(viewport_.zoomingTime(factor, std::isfinite(x) ? std::clamp(x, 0.0, 1.0) : 0.5));
    scheduleDetail();
}

void SpectrogramViewModel::pan(double dx, double dy) {
    if (!store_ || (viewport_.isFull() && dx == 0.0 && dy == 0.0))
        return;
    setViewportValue(viewport_.panning(dx, dy));
    scheduleDetail();
}

void SpectrogramViewModel::resetZoom() {
    setViewportValue(SpectrogramViewport::full());
    clearDetail();
}

void SpectrogramViewModel::setViewport(const SpectrogramViewport& viewport) {
    setViewportValue(viewport);
}

void SpectrogramViewModel::cancelDetailRun() {
    detailTimer_.stop();
    if (detailRun_ && detailRun_->stream && !detailRun_->stream->isEnded())
        logger_.debug("Detalle cancelado o fallido: %{public}s", {AnalysisCancelled().what()});
    detailRun_.reset();
}

void SpectrogramViewModel::clearDetail() {
    cancelDetailRun();
    if (detailStore_ || detailRange_) {
        detailStore_.reset();
        detailRange_.reset();
        emit detailChanged();
    }
}

void SpectrogramViewModel::scheduleDetail() {
    const double timeStart = viewport_.timeStart, timeEnd = viewport_.timeEnd;
    const double span = timeEnd - timeStart;
    const double duration =
        info_ && info_->sampleRate > 0 ? static_cast<double>(info_->frameCount) / info_->sampleRate : 0.0;
    const bool eligible = phase_.kind == PhaseKind::ready && currentURL_ && info_ && info_->sampleRate > 0 &&
                          duration > 0 && span < 0.5;
    if (eligible && detailRange_) {
        auto [a, b] = *detailRange_;
        if (a <= timeStart && b >= timeEnd && b - a <= 3 * span) {
            // The detail on screen still serves. Its own run may go on filling it; any other run would only
            // replace it with an equivalent one.
            if (!detailRun_ || !detailRun_->store || detailRun_->store != detailStore_)
                cancelDetailRun();
            return;
        }
    }
    cancelDetailRun();
    if (!eligible) {
        if (span >= 0.5)
            clearDetail();
        return;
    }
    auto run = std::make_unique<DetailRun>();
    run->id = ++nextDetailRunId_;
    run->generation = generation_;
    run->file = *currentURL_;
    run->range = {std::max(0.0, timeStart - span / 2), std::min(1.0, timeEnd + span / 2)};
    run->settings = settings_;
    run->settings.maximumColumnCount = detailColumnCount;
    run->settings.timeRange = TimeRange{run->range.first * duration, run->range.second * duration};
    detailRun_ = std::move(run);
    detailTimer_.start();
}

void SpectrogramViewModel::runPendingDetail() {
    detailTimer_.stop();
    if (!detailRun_ || detailRun_->stream || detailRun_->generation != generation_)
        return;
    const int64_t runId = detailRun_->id;
    detailRun_->stream = std::make_unique<EventStream<AnalysisEvent>>(
        analyzer_->analyze(detailRun_->file, detailRun_->settings));
    deliverOnMainThread(*detailRun_->stream, this,
                        [runId](SpectrogramViewModel* self) { self->drainDetail(runId); });
}

void SpectrogramViewModel::drainDetail(int64_t runId) {
    auto current = [&] {
        return detailRun_ && detailRun_->id == runId && detailRun_->stream &&
               detailRun_->generation == generation_;
    };
    while (current()) {
        auto event = detailRun_->stream->tryNext();
        if (!event)
            break;
        if (auto* layout = std::get_if<SpectrogramLayout>(&*event)) {
            detailRun_->store = std::make_shared<SpectrogramStore>(
                detailRun_->generation * 10000 + detailRevision_ + 1, *layout);
            detailStore_ = detailRun_->store;
            detailRange_ = detailRun_->range;
            ++detailRevision_;
            emit detailChanged();
        } else if (auto* chunk = std::get_if<SpectrogramChunk>(&*event)) {
            if (detailRun_->store)
                detailRun_->store->apply(*chunk);
            ++detailRevision_;
            emit detailChanged();
        }
    }
    if (!current() || !detailRun_->stream->isEnded())
        return;
    if (detailRun_->stream->wasCancelled())
        logger_.debug("Detalle cancelado o fallido: %{public}s", {AnalysisCancelled().what()});
    else if (auto error = detailRun_->stream->error())
        logger_.debug("Detalle cancelado o fallido: %{public}s", {error->message()});
    // The run is over; its store stays as the detail on screen.
    detailRun_->stream.reset();
}

void SpectrogramViewModel::exportPNG() {
    if (!info_ || !store_)
        return;
    QString suggestedName = QString::fromStdString(info_->url.stem().string()) + QStringLiteral(".png");
    QPointer<SpectrogramViewModel> self(this);
    filePicker_->chooseSpectrogramDestination(
        suggestedName, [self](std::optional<std::filesystem::path> destination) {
            if (!self || !destination || !self->info_ || !self->store_)
                return;
            SpectrogramExportRequest request{*self->info_,    self->store_->spectrogram(),
                                             self->palette_,  self->decibelRange_,
                                             self->settings_, self->quality_};
            try {
                self->imageExporter_->exportImage(request, *destination);
                self->setNotice(QStringLiteral("Imagen guardada en ") +
                                QString::fromStdString(destination->filename().string()));
            } catch (const TonaroError& error) {
                self->setNotice(QString::fromStdString(error.message()));
            } catch (const std::exception& error) {
                self->setNotice(QString::fromStdString(TonaroError::exportFailed(error.what()).message()));
            }
        });
}

void SpectrogramViewModel::setPhase(Phase phase) {
    if (phase == phase_)
        return;
    phase_ = std::move(phase);
    emit phaseChanged();
}

void SpectrogramViewModel::setProgress(double progress) {
    if (progress == progress_)
        return;
    progress_ = progress;
    emit progressChanged();
}

void SpectrogramViewModel::setNotice(std::optional<QString> notice) {
    if (notice == notice_)
        return;
    notice_ = std::move(notice);
    emit noticeChanged();
}

void SpectrogramViewModel::setViewportValue(const SpectrogramViewport& viewport) {
    if (viewport == viewport_)
        return;
    viewport_ = viewport;
    emit viewportChanged();
}

void SpectrogramViewModel::setSettings(const SpectrogramSettings& settings) {
    if (settings == settings_)
        return;
    settings_ = settings;
    emit settingsChanged();
}

void SpectrogramViewModel::setDecibelRange(const DecibelRange& range) {
    if (range == decibelRange_)
        return;
    decibelRange_ = range;
    emit decibelRangeChanged();
}

QString SpectrogramViewModel::errorMessage() const {
    return phase_.error ? QString::fromStdString(phase_.error->message()) : QString();
}

} // namespace tonaro
