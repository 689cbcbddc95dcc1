#include "Tonaro/Spectrogram/SpectrogramViewModel.h"

#include "Tonaro/Presentation/QualityVerdictPresenter.h"
#include "Tonaro/Presentation/ValueFormatting.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace tonaro {

SpectrogramViewModel::SpectrogramViewModel(std::shared_ptr<AudioAnalyzing> analyzer,
                                           std::shared_ptr<FilePicking> filePicker,
                                           std::shared_ptr<ImageExporting> imageExporter,
                                           std::shared_ptr<PreferencesStoring> preferences,
                                           std::shared_ptr<RecentFilesStoring> recentFiles, QObject* parent,
                                           Logger logger)
    : QObject(parent), analyzer_(std::move(analyzer)), filePicker_(std::move(filePicker)),
      imageExporter_(std::move(imageExporter)), preferences_(std::move(preferences)),
      recentFiles_(std::move(recentFiles)), logger_(std::move(logger)),
      detail_(
          analyzer_, [this] { return nextStoreNumber(); }, logger_) {
    const UserPreferences stored = preferences_->load();
    display_ = DisplayPreferences::from(stored);
    settings_.fftSize = stored.fftSize;
    settings_.window = stored.window;
    settings_.maximumColumnCount = overviewColumnCount;
    recentURLs_ = recentFiles_->recentURLs();
    connect(&detail_, &DetailAnalysisScheduler::changed, this, &SpectrogramViewModel::detailChanged);
    connect(this, &SpectrogramViewModel::infoChanged, this, &SpectrogramViewModel::channelOptionsChanged);
    connect(this, &SpectrogramViewModel::settingsChanged, this, &SpectrogramViewModel::channelOptionsChanged);
    connect(this, &SpectrogramViewModel::phaseChanged, this, &SpectrogramViewModel::showsAnalysisChanged);
    connect(this, &SpectrogramViewModel::storeChanged, this, &SpectrogramViewModel::showsAnalysisChanged);
}

// The deliveries stop their streams' workers when they go.
SpectrogramViewModel::~SpectrogramViewModel() = default;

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
    // Only a file that opened and was analysed joins the recent files (they are the desktop's, shared
    // with every other program).
    notesRecentOnCompletion_ = true;
    // The header names the new file at once; the earlier file's facts would describe the wrong one.
    info_.reset();
    emit infoChanged();
    SpectrogramSettings settings = settings_;
    settings.channel = ChannelSelection::mix();
    settings.streamIndex = 0;
    setSettings(settings);
    setViewportValue(SpectrogramViewport::full());
    startAnalysis(file);
}

void SpectrogramViewModel::startAnalysis(const std::filesystem::path& file) {
    analysis_.stop();
    clearDetail();
    runStoreNumber_ = nextStoreNumber();
    setPhase(Phase::analyzing());
    setProgress(0.0);
    if (quality_) {
        quality_.reset();
        emit qualityChanged();
    }
    notice_.dismiss();
    analysis_.start(analyzer_->analyze(file, settings_),
                    [this](int64_t generation) { drainAnalysis(generation); });
}

void SpectrogramViewModel::drainAnalysis(int64_t generation) {
    while (auto event = analysis_.tryNext(generation))
        handle(std::move(*event));
    const auto end = analysis_.takeEnd(generation);
    if (!end || end->wasCancelled || !end->error)
        return;
    logger_.error("Falló el análisis: %{public}s", {end->error->message()});
    // A file that failed before its picture began must not show under an earlier file's picture.
    if (storeURL_ != currentURL_)
        forgetEarlierFile();
    setPhase(Phase::failed(*end->error));
}

void SpectrogramViewModel::handle(AnalysisEvent event) {
    if (auto* info = std::get_if<AudioFileInfo>(&event)) {
        info_ = std::move(*info);
        emit infoChanged();
        SpectrogramSettings settings = settings_;
        settings.channel = settings.channel.resolved(info_->channelCount);
        setSettings(settings);
    } else if (auto* layout = std::get_if<SpectrogramLayout>(&event)) {
        store_ = std::make_shared<SpectrogramStore>(runStoreNumber_, *layout);
        storeURL_ = currentURL_;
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
        // The verdict the card shows, also as a line a person or a test can follow in the log.
        logger_.info("Veredicto de %{public}s: %{public}s",
                     {info_->fileName(), QualityVerdictPresenter{*quality_}.headline().toStdString()});
        setProgress(1.0);
        setPhase(Phase::ready());
        ++revision_;
        emit revisionChanged();
        if (notesRecentOnCompletion_ && currentURL_) {
            notesRecentOnCompletion_ = false;
            recentFiles_->noteOpened(*currentURL_);
            setRecentURLs(recentFiles_->recentURLs());
        }
    }
}

void SpectrogramViewModel::forgetEarlierFile() {
    if (store_) {
        store_.reset();
        storeURL_.reset();
        ++revision_;
        emit storeChanged();
        emit revisionChanged();
    }
    if (info_) {
        info_.reset();
        emit infoChanged();
    }
    if (quality_) {
        quality_.reset();
        emit qualityChanged();
    }
    setViewportValue(SpectrogramViewport::full());
}

void SpectrogramViewModel::cancelAnalysis() {
    const bool wasAnalyzing = phase_.kind == PhaseKind::analyzing;
    // The worker stops at its next check; nothing it still sends reaches this view model.
    analysis_.stop();
    if (!wasAnalyzing)
        return;
    clearDetail();
    // The partial picture stays, without a verdict; a new open or a changed setting starts over.
    setPhase(Phase::cancelled());
    const QString name = currentURL_ ? QString::fromStdString(currentURL_->filename().string()) : QString();
    notice_.post(name.isEmpty() ? QStringLiteral("Análisis cancelado")
                                : QStringLiteral("Análisis de «%1» cancelado").arg(name));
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
    // Steps through the domain's list of windows, wrapping at both ends; an unknown window counts as the
    // first.
    const size_t count = allWindowFunctions.size();
    auto position = std::find(allWindowFunctions.begin(), allWindowFunctions.end(), settings_.window);
    size_t index =
        position == allWindowFunctions.end() ? 0 : static_cast<size_t>(position - allWindowFunctions.begin());
    setWindow(allWindowFunctions[(index + (forward ? 1 : count - 1)) % count]);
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
    setDecibelRange(display_.decibelRange.shiftingUpper(up ? decibelStep : -decibelStep));
    persistPreferences();
}

void SpectrogramViewModel::stepLowerLimit(bool up) {
    setDecibelRange(display_.decibelRange.shiftingLower(up ? decibelStep : -decibelStep));
    persistPreferences();
}

void SpectrogramViewModel::resetDecibelRange() {
    setDecibelRange(DecibelRange());
    persistPreferences();
}

void SpectrogramViewModel::toggleFrequencyScale() {
    display_.frequencyScale = isLogarithmic() ? FrequencyScale::linear : FrequencyScale::logarithmic;
    emit frequencyScaleChanged();
    persistPreferences();
}

void SpectrogramViewModel::setPalette(SpectrogramPalette palette) {
    if (palette != display_.palette) {
        display_.palette = palette;
        emit paletteChanged();
    }
    persistPreferences();
}

void SpectrogramViewModel::toggleQualityPanel() {
    display_.showsQualityPanel = !display_.showsQualityPanel;
    emit showsQualityPanelChanged();
    persistPreferences();
}

void SpectrogramViewModel::dismissNotice() {
    notice_.dismiss();
}

void SpectrogramViewModel::persistPreferences() {
    preferences_->save(display_.record(settings_));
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

void SpectrogramViewModel::clearDetail() {
    detail_.clear();
}

void SpectrogramViewModel::runPendingDetail() {
    detail_.runPending();
}

void SpectrogramViewModel::scheduleDetail() {
    // A detail needs a finished analysis of the file on screen.
    std::optional<DetailAnalysisScheduler::Source> source;
    if (phase_.kind == PhaseKind::ready && currentURL_ && info_ && info_->sampleRate > 0)
        source = DetailAnalysisScheduler::Source{
            *currentURL_, static_cast<double>(info_->frameCount) / info_->sampleRate, settings_};
    detail_.schedule(source, viewport_.timeStart, viewport_.timeEnd);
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
                                             self->palette(), self->decibelRange(),
                                             self->settings_, self->quality_};
            try {
                self->imageExporter_->exportImage(request, *destination);
                self->notice_.post(QStringLiteral("Imagen guardada en ") +
                                   QString::fromStdString(destination->filename().string()));
            } catch (const TonaroError& error) {
                self->notice_.post(QString::fromStdString(error.message()));
            } catch (const std::exception& error) {
                self->notice_.post(QString::fromStdString(TonaroError::exportFailed(error.what()).message()));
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
    if (range == display_.decibelRange)
        return;
    display_.decibelRange = range;
    emit decibelRangeChanged();
}

QString SpectrogramViewModel::errorMessage() const {
    if (!phase_.error)
        return {};
    const QString message = QString::fromStdString(phase_.error->message());
    if (!currentURL_)
        return message;
    // Names the file, so that the error is never read as the picture's (an earlier file's) own.
    const QString name = QString::fromStdString(currentURL_->filename().string());
    return (storeURL_ == currentURL_ ? QStringLiteral("No se pudo analizar «%1»: %2")
                                     : QStringLiteral("No se pudo abrir «%1»: %2"))
        .arg(name, message);
}

namespace {

// The menu position of `value` in `values`; -1 when it is not there.
template <typename Value, size_t count>
int positionOf(const std::array<Value, count>& values, const Value& value) {
    const auto found = std::find(values.begin(), values.end(), value);
    return found == values.end() ? -1 : static_cast<int>(found - values.begin());
}

} // namespace

QString SpectrogramViewModel::fileTitle() const {
    if (info_)
        return QString::fromStdString(info_->fileName());
    if (currentURL_)
        return QString::fromStdString(currentURL_->filename().string());
    return QStringLiteral("Analizando…");
}

QString SpectrogramViewModel::fileSubtitle() const {
    if (!info_)
        return {};
    return ValueFormatting::fileSummary(*info_) + QStringLiteral(" · ") +
           ValueFormatting::timeLabel(info_->duration());
}

QString SpectrogramViewModel::progressLabel() const {
    return ValueFormatting::percentLabel(progress_);
}

QString SpectrogramViewModel::verdictHeadline() const {
    return quality_ ? QualityVerdictPresenter{*quality_}.headline() : QString();
}

QString SpectrogramViewModel::verdictExplanation() const {
    return quality_ ? QualityVerdictPresenter{*quality_}.explanation() : QString();
}

QString SpectrogramViewModel::verdictTone() const {
    if (!quality_)
        return {};
    const QualityVerdictPresenter presenter{*quality_};
    return QualityVerdictPresenter::rawValue(QualityVerdictPresenter::tone(presenter.category()));
}

QString SpectrogramViewModel::verdictCutoffLabel() const {
    return quality_ ? ValueFormatting::frequencyLabel(quality_->cutoffFrequency, true) : QString();
}

QString SpectrogramViewModel::verdictSteepnessLabel() const {
    return quality_ ? QualityVerdictPresenter{*quality_}.steepnessLabel() : QString();
}

QString SpectrogramViewModel::verdictHoleRatioLabel() const {
    return quality_
               ? ValueFormatting::fixedPoint(quality_->spectralHoleRatio * 100.0, 1) + QStringLiteral(" %")
               : QString();
}

QString SpectrogramViewModel::verdictBitDepthLabel() const {
    return quality_ ? QualityVerdictPresenter{*quality_}.bitDepthLabel().value_or(QString()) : QString();
}

QString SpectrogramViewModel::verdictConfidenceLabel() const {
    return quality_ ? QualityVerdictPresenter{*quality_}.confidenceLabel() : QString();
}

QStringList SpectrogramViewModel::paletteLabels() {
    QStringList labels;
    for (SpectrogramPalette palette : allSpectrogramPalettes)
        labels.append(QString::fromStdString(displayName(palette)));
    return labels;
}

int SpectrogramViewModel::paletteIndex() const {
    return positionOf(allSpectrogramPalettes, display_.palette);
}

QStringList SpectrogramViewModel::windowLabels() {
    QStringList labels;
    for (WindowFunction window : allWindowFunctions)
        labels.append(ValueFormatting::windowFunctionLabel(window));
    return labels;
}

int SpectrogramViewModel::windowIndex() const {
    return positionOf(allWindowFunctions, settings_.window);
}

QStringList SpectrogramViewModel::fftSizeLabels() {
    QStringList labels;
    for (const FFTSize& size : FFTSize::allSizes())
        labels.append(QString::number(size.size()));
    return labels;
}

int SpectrogramViewModel::fftSizeIndex() const {
    const auto sizes = FFTSize::allSizes();
    const auto found = std::find(sizes.begin(), sizes.end(), settings_.fftSize);
    return found == sizes.end() ? -1 : static_cast<int>(found - sizes.begin());
}

QStringList SpectrogramViewModel::streamLabels() const {
    QStringList labels;
    if (!info_ || info_->streamCount < 2)
        return labels;
    for (int64_t index = 0; index < info_->streamCount; ++index)
        labels.append(QString::number(index + 1) + QStringLiteral(" de ") +
                      QString::number(info_->streamCount));
    return labels;
}

QStringList SpectrogramViewModel::channelLabels() const {
    QStringList labels;
    const int64_t count = info_ ? info_->channelCount : 0;
    for (int64_t index = 0; index < count; ++index) {
        if (count == 2)
            labels.append(index == 0 ? QStringLiteral("Izquierdo") : QStringLiteral("Derecho"));
        else
            labels.append(QStringLiteral("Canal ") + QString::number(index + 1));
    }
    labels.append(QStringLiteral("Mezcla"));
    return labels;
}

int SpectrogramViewModel::channelIndex() const {
    const int64_t count = info_ ? std::max<int64_t>(info_->channelCount, 0) : 0;
    const auto channel = settings_.channel.channelIndex();
    // The mix, and a channel the file facts do not (yet) list, sit on the last entry.
    return static_cast<int>(channel && *channel >= 0 && *channel < count ? *channel : count);
}

QStringList SpectrogramViewModel::frequencyScaleLabels() {
    return {displayName(FrequencyScale::linear), displayName(FrequencyScale::logarithmic)};
}

QString SpectrogramViewModel::upperLimitLabel() const {
    return ValueFormatting::decibelLabel(display_.decibelRange.upper);
}

QString SpectrogramViewModel::lowerLimitLabel() const {
    return ValueFormatting::decibelLabel(display_.decibelRange.lower);
}

void SpectrogramViewModel::selectPalette(int index) {
    if (index >= 0 && index < static_cast<int>(allSpectrogramPalettes.size()))
        setPalette(allSpectrogramPalettes[static_cast<size_t>(index)]);
}

void SpectrogramViewModel::selectWindow(int index) {
    if (index >= 0 && index < static_cast<int>(allWindowFunctions.size()))
        setWindow(allWindowFunctions[static_cast<size_t>(index)]);
}

void SpectrogramViewModel::selectFFTSize(int index) {
    const auto sizes = FFTSize::allSizes();
    if (index >= 0 && index < static_cast<int>(sizes.size()))
        setFFTSize(sizes[static_cast<size_t>(index)]);
}

void SpectrogramViewModel::selectChannel(int index) {
    const int64_t count = info_ ? std::max<int64_t>(info_->channelCount, 0) : 0;
    if (index < 0 || index > count)
        return;
    setChannel(index == count ? ChannelSelection::mix() : ChannelSelection::channel(index));
}

void SpectrogramViewModel::selectFrequencyScale(int index) {
    if ((index == 0 || index == 1) && index != frequencyScaleIndex())
        toggleFrequencyScale();
}

} // namespace tonaro
