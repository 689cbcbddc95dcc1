/*
 * Runs one analysis session at a time and publishes its state through Qt signals. open() and a
 * changed analysis setting both lead to startAnalysis(), which stops the old stream, reserves a
 * store number and starts a new stream. drainAnalysis() passes the stream's events to handle(),
 * which turns them into member state and signals. store_ and storePath_ are set and dropped
 * together, so comparing storePath_ with currentPath_ tells whose picture is on screen. A new run
 * leaves the earlier picture in place until its own layout arrives.
 */
#include "Tonaro/Spectrogram/SpectrogramViewModel.h"

#include "Tonaro/Presentation/QualityVerdictPresenter.h"
#include "Tonaro/Presentation/ValueFormatting.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace tonaro {

// viewport_ is built from the members analyzer_ and logger_ because the parameters are already
// moved from; both must stay declared before it. Its callbacks read the session's state when
// called, not now.
SpectrogramViewModel::SpectrogramViewModel(std::shared_ptr<AudioAnalyzing> analyzer,
                                           std::shared_ptr<FilePicking> filePicker,
                                           std::shared_ptr<ImageExporting> imageExporter,
                                           std::shared_ptr<PreferencesStoring> preferences,
                                           std::shared_ptr<RecentFilesStoring> recentFiles, QObject* parent,
                                           Logger logger)
    : QObject(parent), analyzer_(std::move(analyzer)), filePicker_(std::move(filePicker)),
      imageExporter_(std::move(imageExporter)), recentFiles_(std::move(recentFiles)), logger_(std::move(logger)),
      display_(std::move(preferences), overviewColumnCount),
      viewport_(
          analyzer_, [this] { return nextStoreNumber(); }, [this] { return store_ != nullptr; },
          [this] { return detailSource(); }, logger_) {
    recentPaths_ = recentFiles_->recentPaths();
    connect(&display_, &SpectrogramDisplaySettings::analysisSettingsChanged, this,
            &SpectrogramViewModel::restartIfOpen);
    // showsAnalysis() is derived from the phase and the store, so a change of either announces it,
    // even when its value stays the same.
    connect(this, &SpectrogramViewModel::phaseChanged, this, &SpectrogramViewModel::showsAnalysisChanged);
    connect(this, &SpectrogramViewModel::storeChanged, this, &SpectrogramViewModel::showsAnalysisChanged);
}

// The deliveries stop their streams' workers when they go.
SpectrogramViewModel::~SpectrogramViewModel() = default;

void SpectrogramViewModel::presentOpenPanel() {
    // If this object is destroyed before the picker answers, the QPointer reads null and the
    // answer is dropped.
    QPointer<SpectrogramViewModel> self(this);
    filePicker_->chooseAudioFile(analyzer_->supportedFileExtensions(),
                                 [self](std::optional<std::filesystem::path> file) {
                                     if (self && file)
                                         self->open(*file);
                                 });
}

void SpectrogramViewModel::open(const std::filesystem::path& file) {
    currentPath_ = file;
    // Only a file that opened and was analysed joins the recent files (they are the desktop's, shared
    // with every other program).
    notesRecentOnCompletion_ = true;
    // The header names the new file at once; the earlier file's facts would describe the wrong one.
    info_.reset();
    // currentPath_ is already set here, so a listener that reads fileTitle() gets the new file's
    // name while info_ is empty.
    emit infoChanged();
    display_.startNewFile();
    viewport_.setViewport(SpectrogramViewport::full());
    startAnalysis(file);
    emit fileOpened();
}

// Leaves store_, info_ and the viewport alone, so a restart with other settings keeps the picture
// and the zoom while the new run begins.
void SpectrogramViewModel::startAnalysis(const std::filesystem::path& file) {
    analysis_.stop();
    viewport_.clearDetail();
    // Reserved now but used only when the layout arrives. Detail runs draw from the same counter:
    // if this run takes 5, a later detail gets 6 and no two stores share a number.
    runStoreNumber_ = nextStoreNumber();
    setPhase(Phase::analyzing());
    setProgress(0.0);
    if (quality_)
        setQuality(std::nullopt);
    notice_.dismiss();
    analysis_.start(analyzer_->analyze(file, settings()),
                    [this](int64_t generation) { drainAnalysis(generation); });
}

void SpectrogramViewModel::drainAnalysis(int64_t generation) {
    // Takes the waiting events before looking at the end, so that whatever arrived ahead of a
    // failure is still handled.
    while (auto event = analysis_.tryNext(generation))
        handle(std::move(*event));
    // Only an error needs work here: a completed run became ready through its AnalysisResult, and
    // a cancelled one got its phase from cancelAnalysis().
    const auto end = analysis_.takeEnd(generation);
    if (!end || end->wasCancelled || !end->error)
        return;
    logger_.error("Falló el análisis: %{public}s", {end->error->message()});
    // A file that failed before its picture began must not show under an earlier file's picture.
    if (storePath_ != currentPath_)
        forgetEarlierFile();
    // Comes after the clean-up, so that listeners of phaseChanged no longer find the earlier
    // file's picture or facts.
    setPhase(Phase::failed(*end->error));
}

void SpectrogramViewModel::handle(AnalysisEvent event) {
    if (auto* info = std::get_if<AudioFileInfo>(&event)) {
        info_ = std::move(*info);
        emit infoChanged();
        display_.setFileFacts(info_);
    } else if (auto* layout = std::get_if<SpectrogramLayout>(&event)) {
        // A new object instead of a refilled one: a reader that still holds the earlier store
        // keeps it intact.
        store_ = std::make_shared<SpectrogramStore>(runStoreNumber_, *layout);
        storePath_ = currentPath_;
        ++revision_;
        emit storeChanged();
        emit revisionChanged();
    } else if (auto* chunk = std::get_if<SpectrogramChunk>(&event)) {
        if (store_)
            store_->apply(*chunk);
        // The chunk changes the store in place and store() keeps returning the same pointer, so
        // the revision is what tells readers to look again.
        ++revision_;
        emit revisionChanged();
    } else if (auto* progress = std::get_if<AnalysisProgress>(&event)) {
        setProgress(progress->fraction);
    } else if (auto* result = std::get_if<AnalysisResult>(&event)) {
        info_ = std::move(result->info);
        emit infoChanged();
        // Must precede the log line, which dereferences quality_.
        setQuality(std::move(result->quality));
        // The verdict the card shows, also as a line a person or a test can follow in the log.
        logger_.info("Veredicto de %{public}s: %{public}s",
                     {info_->fileName(), QualityVerdictPresenter{*quality_}.headline().toStdString()});
        setProgress(1.0);
        // Set once info_ and quality_ hold the final values; from here on detailSource() can name
        // the file for a detail run.
        setPhase(Phase::ready());
        ++revision_;
        emit revisionChanged();
        if (notesRecentOnCompletion_ && currentPath_) {
            // Cleared so that a restart with other settings does not note the file again. A
            // cancelled or failed run leaves it set, and a later restart that completes still
            // notes the file.
            notesRecentOnCompletion_ = false;
            recentFiles_->noteOpened(*currentPath_);
            setRecentPaths(recentFiles_->recentPaths());
        }
    }
}

void SpectrogramViewModel::forgetEarlierFile() {
    if (store_) {
        store_.reset();
        storePath_.reset();
        ++revision_;
        emit storeChanged();
        emit revisionChanged();
    }
    // The facts may already be the new file's, if it failed between its info and its layout. They
    // go too, and fileTitle() falls back to currentPath_.
    if (info_) {
        info_.reset();
        emit infoChanged();
        display_.setFileFacts(std::nullopt);
    }
    if (quality_)
        setQuality(std::nullopt);
    viewport_.setViewport(SpectrogramViewport::full());
}

void SpectrogramViewModel::setQuality(std::optional<QualityReport> quality) {
    quality_ = std::move(quality);
    // The card model is updated before the signal, so listeners find both in agreement.
    verdict_.setReport(quality_);
    emit qualityChanged();
}

void SpectrogramViewModel::cancelAnalysis() {
    const bool wasAnalyzing = phase_.kind == PhaseKind::analyzing;
    // The worker stops at its next check; nothing it still sends reaches this view model.
    analysis_.stop();
    // Cancelling after the end keeps ready or failed as it is and posts no notice.
    if (!wasAnalyzing)
        return;
    viewport_.clearDetail();
    // The partial picture stays, without a verdict; a new open or a changed setting starts over.
    setPhase(Phase::cancelled());
    const QString name = currentPath_ ? QString::fromStdString(currentPath_->filename().string()) : QString();
    notice_.post(name.isEmpty() ? QStringLiteral("Análisis cancelado")
                                : QStringLiteral("Análisis de «%1» cancelado").arg(name));
}

void SpectrogramViewModel::restartIfOpen() {
    // Before the first open() there is nothing to analyse; the changed setting simply applies to
    // the next file.
    if (currentPath_)
        startAnalysis(*currentPath_);
}

void SpectrogramViewModel::dismissNotice() {
    notice_.dismiss();
}

void SpectrogramViewModel::setRecentPaths(std::vector<std::filesystem::path> paths) {
    recentPaths_ = std::move(paths);
    emit recentPathsChanged();
}

QStringList SpectrogramViewModel::recentFiles() const {
    QStringList files;
    for (const auto& path : recentPaths_)
        files.append(QString::fromStdString(path.string()));
    return files;
}

std::optional<DetailAnalysisScheduler::Source> SpectrogramViewModel::detailSource() const {
    // A detail needs a finished analysis of the file on screen.
    if (phase_.kind != PhaseKind::ready || !currentPath_ || !info_ || !(info_->sampleRate > 0))
        return std::nullopt;
    // The second value is the duration in seconds: 441000 frames at 44100 Hz give 10.0.
    return DetailAnalysisScheduler::Source{
        *currentPath_, static_cast<double>(info_->frameCount) / info_->sampleRate, settings()};
}

void SpectrogramViewModel::exportPNG() {
    if (!info_ || !store_)
        return;
    QString suggestedName = QString::fromStdString(info_->path.stem().string()) + QStringLiteral(".png");
    QPointer<SpectrogramViewModel> self(this);
    filePicker_->chooseSpectrogramDestination(
        suggestedName, [self](std::optional<std::filesystem::path> destination) {
            // Checked again because the session may have moved on while the dialog was open. The
            // export takes the picture and settings as they are at the answer, not at the request.
            if (!self || !destination || !self->info_ || !self->store_)
                return;
            const SpectrogramDisplaySettings& display = self->display_;
            SpectrogramExportRequest request{*self->info_,      self->store_->spectrogram(),
                                             display.palette(), display.decibelRange(),
                                             self->settings(),  self->quality_};
            // A failed export ends as a notice and leaves the phase and the picture untouched.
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
    // A restart during a running analysis therefore emits no phaseChanged.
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

QString SpectrogramViewModel::errorMessage() const {
    if (!phase_.error)
        return {};
    const QString message = QString::fromStdString(phase_.error->message());
    if (!currentPath_)
        return message;
    // Names the file, so that the error is never read as the picture's (an earlier file's) own.
    const QString name = QString::fromStdString(currentPath_->filename().string());
    // Equal paths mean a layout of this file had arrived, so opening it worked and the analysis
    // failed. The two-argument arg() fills both places in one pass, so a "%2" inside a file name
    // stays as it is.
    return (storePath_ == currentPath_ ? QStringLiteral("No se pudo analizar «%1»: %2")
                                       : QStringLiteral("No se pudo abrir «%1»: %2"))
        .arg(name, message);
}

QString SpectrogramViewModel::fileTitle() const {
    if (info_)
        return QString::fromStdString(info_->fileName());
    if (currentPath_)
        return QString::fromStdString(currentPath_->filename().string());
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

} // namespace tonaro
