/*
 * Runs a comparison of two files in the background and holds its outcome for the window. compare()
 * clears the old result and launches a stream; drain() then takes its events as they come,
 * updating the progress until take() splits the measured result into picture stores, verdicts and
 * a timeline. The text getters and the export read that state and give nothing while there is no
 * result. Each setter signals only on a real change, and the phase is set after the data it
 * announces, so a listener finds that data in place.
 */
#include "Tonaro/Comparison/ComparisonViewModel.h"

#include "Tonaro/Presentation/ComparisonPresenter.h"
#include "Tonaro/Presentation/QualityVerdictPresenter.h"
#include "Tonaro/Presentation/ValueFormatting.h"

#include <QFile>
#include <QPointer>
#include <QVariantMap>

namespace tonaro {

namespace {

QString fileName(const std::optional<std::filesystem::path>& path) {
    return path ? QFile::decodeName(path->filename().c_str()) : QString();
}

QString sideSubtitle(const ComparisonResult::Side& side) {
    return ValueFormatting::fileSummary(side.info) + QStringLiteral(" · ") +
           ValueFormatting::timeLabel(side.info.duration());
}

} // namespace

ComparisonViewModel::ComparisonViewModel(std::shared_ptr<const AudioComparer> comparer,
                                         std::shared_ptr<FilePicking> filePicker,
                                         std::shared_ptr<ImageExporting> imageExporter,
                                         SpectrogramDisplaySettings& display, QObject* parent, Logger logger)
    : QObject(parent), comparer_(std::move(comparer)), filePicker_(std::move(filePicker)),
      imageExporter_(std::move(imageExporter)), display_(display), logger_(std::move(logger)),
      // The pictures are whole from the start: no detail analysis of a zoomed stretch.
      viewport_(
          nullptr, [this] { return ++lastStoreNumber_; }, [this] { return measured_.has_value(); },
          [] { return std::nullopt; }, logger_) {
    // A new window, transform size or channel is drawn for the files compared, as it is for the single view.
    connect(&display_, &SpectrogramDisplaySettings::analysisSettingsChanged, this, [this] {
        // Once closed, a comparison is not redone on a settings change; one that was cancelled or
        // failed but is still active is.
        if (!active_ || !firstPath_ || !secondPath_)
            return;
        // Copies, because compare() takes references and assigns the very members these paths come
        // from.
        const std::filesystem::path first = *firstPath_;
        const std::filesystem::path second = *secondPath_;
        compare(first, second);
    });
}

// The delivery stops the worker when it goes.
ComparisonViewModel::~ComparisonViewModel() = default;

// Starts from nothing and replaces a run still under way. The choice between the stacked and the
// difference view is kept.
void ComparisonViewModel::compare(const std::filesystem::path& first, const std::filesystem::path& second) {
    // The old run is stopped first, so that it cannot deliver into the state being cleared below.
    delivery_.stop();
    forgetResult();
    firstPath_ = first;
    secondPath_ = second;
    error_.reset();
    emit filesChanged();
    viewport_.setViewport(SpectrogramViewport::full());
    // The progress goes back to 0 before the phase changes, so a listener to the new phase does
    // not read the 1.0 of an earlier run.
    setProgress(0.0);
    setPhase(PhaseKind::comparing);
    setActive(true);
    logger_.info("Comparando %{public}s con %{public}s",
                 {first.filename().string(), second.filename().string()});
    std::shared_ptr<const AudioComparer> comparer = comparer_;
    const SpectrogramSettings settings = display_.settings();
    // The work captures the comparer, the paths and the settings by value and nothing of this
    // object, so later changes to the display do not reach a run already started.
    auto stream = EventStream<ComparisonEvent>::launch(
        [comparer, first, second, settings](EventChannel<ComparisonEvent>& channel) {
            AudioComparer::Observer observer;
            observer.progress = [&channel](double fraction) { channel.push(fraction); };
            observer.isCancelled = [&channel] { return channel.isCancelled(); };
            // The result is pushed once compare() returns, hence after the progress it reported on
            // the way. An exception leaves no result event.
            channel.push(std::make_shared<AudioComparer::MeasuredComparison>(
                comparer->compare(first, second, settings, observer)));
        });
    // The generation goes back to the delivery with every request in drain(), which ties the
    // events to the run that produced them.
    delivery_.start(std::move(stream), [this](int64_t generation) { drain(generation); });
}

void ComparisonViewModel::chooseAndCompare(const std::filesystem::path& first) {
    QPointer<ComparisonViewModel> self(this);
    // The callback may come after this object has gone, hence the guarded pointer. When no file is
    // chosen, the present comparison stays as it is.
    filePicker_->chooseAudioFile(comparer_->registry().supportedFileExtensions(),
                                 [self, first](std::optional<std::filesystem::path> second) {
                                     if (self && second)
                                         self->compare(first, *second);
                                 });
}

void ComparisonViewModel::drain(int64_t generation) {
    // Events are emptied before the end is asked for, so a result that is already queued is taken
    // before the run is treated as finished.
    while (auto event = delivery_.tryNext(generation)) {
        if (const double* fraction = std::get_if<double>(&*event))
            setProgress(*fraction);
        else
            take(std::get<std::shared_ptr<AudioComparer::MeasuredComparison>>(*event));
    }
    const auto end = delivery_.takeEnd(generation);
    // No end means that the run is still going. A normal end needs nothing more, as take() has set
    // the ready phase, and a cancelled one must not show as a failure.
    if (!end || end->wasCancelled || !end->error)
        return;
    logger_.error("Falló la comparación: %{public}s", {end->error->message()});
    // Stored before the phase changes, so that listeners to the failed phase can already read
    // errorMessage().
    error_ = end->error;
    setPhase(PhaseKind::failed);
}

void ComparisonViewModel::take(std::shared_ptr<AudioComparer::MeasuredComparison> measured) {
    AudioComparer::MeasuredComparison& found = *measured;
    // The layouts are copied out here because the spectrograms that hold them are moved into the
    // stores below.
    const SpectrogramLayout firstLayout = found.firstSpectrogram.layout;
    const SpectrogramLayout secondLayout = found.secondSpectrogram.layout;
    const SpectrogramLayout differenceLayout = found.result.difference.layout;
    timeline_ = ComparisonTimeline::of(found.result, firstLayout.duration, secondLayout.duration,
                                       firstLayout.nyquistFrequency(), secondLayout.nyquistFrequency(),
                                       differenceLayout.nyquistFrequency());
    // Each store takes a fresh number from the counter the viewport also draws on, so numbers are
    // not repeated between pictures or between runs.
    firstStore_ = std::make_shared<SpectrogramStore>(++lastStoreNumber_, std::move(found.firstSpectrogram));
    secondStore_ = std::make_shared<SpectrogramStore>(++lastStoreNumber_, std::move(found.secondSpectrogram));
    differenceStore_ =
        std::make_shared<SpectrogramStore>(++lastStoreNumber_, std::move(found.result.difference));
    // The moved-from pictures are reset to a defined empty state; from here on the stores hold
    // them, and measured_ keeps just the figures.
    found.firstSpectrogram = {};
    found.secondSpectrogram = {};
    found.result.difference = {};
    // The reports must be read before found is moved into measured_.
    firstVerdict_.setReport(found.result.first.quality);
    secondVerdict_.setReport(found.result.second.quality);
    measured_ = std::move(found);
    // summaryLine() reads measured_, so it would be empty if this were logged before the move
    // above.
    logger_.info("Comparación lista: %{public}s", {summaryLine().toStdString()});
    ++revision_;
    setProgress(1.0);
    setPhase(PhaseKind::ready);
    emit resultChanged();
}

void ComparisonViewModel::forgetResult() {
    // With nothing to forget, neither the revision nor the signal changes, which spares the window
    // a needless refresh on the first comparison.
    if (!measured_ && !firstStore_)
        return;
    measured_.reset();
    firstStore_.reset();
    secondStore_.reset();
    differenceStore_.reset();
    timeline_ = {};
    firstVerdict_.setReport(std::nullopt);
    secondVerdict_.setReport(std::nullopt);
    ++revision_;
    emit resultChanged();
}

// Acts only on a run under way, so a late press cannot turn a ready or failed comparison into a
// cancelled one. The comparison stays active.
void ComparisonViewModel::cancel() {
    if (phase_ != PhaseKind::comparing)
        return;
    delivery_.stop();
    setPhase(PhaseKind::cancelled);
    notice_.post(QStringLiteral("Comparación cancelada"));
}

// Leaves the comparison without a notice. A finished result, its stores and the paths are kept
// until the next compare() replaces them.
void ComparisonViewModel::close() {
    delivery_.stop();
    if (phase_ == PhaseKind::comparing)
        setPhase(PhaseKind::cancelled);
    setActive(false);
}

// Builds the request from the present state: A fills the main fields, while B, the difference and
// the time spans travel in the nested comparison. Empty until a result has been taken.
std::optional<SpectrogramExportRequest> ComparisonViewModel::exportRequest() const {
    if (!measured_ || !firstStore_ || !secondStore_ || !differenceStore_)
        return std::nullopt;
    const ComparisonResult& result = measured_->result;
    ComparisonExport comparison{result.second.info,
                                secondStore_->spectrogram(),
                                result.second.quality,
                                differenceStore_->spectrogram(),
                                timeline_.timeSpan(ComparisonPane::first),
                                timeline_.timeSpan(ComparisonPane::second),
                                timeline_.timeSpan(ComparisonPane::difference),
                                timeline_.axisDuration(),
                                differenceSpan,
                                showsDifference_,
                                summaryLine()};
    return SpectrogramExportRequest{result.first.info,     firstStore_->spectrogram(), display_.palette(),
                                    display_.decibelRange(), display_.settings(),      result.first.quality,
                                    std::move(comparison)};
}

void ComparisonViewModel::exportPNG() {
    if (!measured_ || !firstPath_ || !secondPath_)
        return;
    // "a.flac" and "b.wav" suggest "a-b.png", or "a-b-diferencia.png" when the difference is
    // shown.
    const QString suggestedName = QFile::decodeName(firstPath_->stem().c_str()) + QStringLiteral("-") +
                                  QFile::decodeName(secondPath_->stem().c_str()) +
                                  (showsDifference_ ? QStringLiteral("-diferencia.png") : QStringLiteral(".png"));
    QPointer<ComparisonViewModel> self(this);
    filePicker_->chooseSpectrogramDestination(
        suggestedName, [self](std::optional<std::filesystem::path> destination) {
            if (!self || !destination)
                return;
            // Built only once the destination is known, so it uses the palette, range and view of
            // that moment. If a new comparison has cleared the result meanwhile, nothing is
            // written.
            const std::optional<SpectrogramExportRequest> request = self->exportRequest();
            if (!request)
                return;
            try {
                self->imageExporter_->exportImage(*request, *destination);
                self->notice_.post(QStringLiteral("Imagen guardada en ") +
                                   QFile::decodeName(destination->filename().c_str()));
            } catch (const TonaroError& error) {
                // The program's own errors carry a message fit to show; other exceptions are first
                // wrapped as a failed export.
                self->notice_.post(QString::fromStdString(error.message()));
            } catch (const std::exception& error) {
                self->notice_.post(QString::fromStdString(TonaroError::exportFailed(error.what()).message()));
            }
        });
}

// The pointer is null while there is no result; a caller that keeps it holds the picture alive
// past forgetResult().
std::shared_ptr<SpectrogramStore> ComparisonViewModel::store(ComparisonPane pane) const {
    switch (pane) {
    case ComparisonPane::first:
        return firstStore_;
    case ComparisonPane::second:
        return secondStore_;
    case ComparisonPane::difference:
        return differenceStore_;
    }
    return nullptr;
}

void ComparisonViewModel::setShowsDifference(bool shows) {
    if (shows == showsDifference_)
        return;
    showsDifference_ = shows;
    emit showsDifferenceChanged();
}

void ComparisonViewModel::setPhase(PhaseKind phase) {
    if (phase == phase_)
        return;
    phase_ = phase;
    emit phaseChanged();
}

void ComparisonViewModel::setProgress(double progress) {
    // Exact equality is enough here: it only suppresses signals for a repeated value.
    if (progress == progress_)
        return;
    progress_ = progress;
    emit progressChanged();
}

void ComparisonViewModel::setActive(bool active) {
    if (active == active_)
        return;
    active_ = active;
    emit activeChanged();
}

// The message outlives the failed phase's signal and lasts until the next compare() clears the
// error.
QString ComparisonViewModel::errorMessage() const {
    if (!error_)
        return {};
    // The three texts go into one arg() call, which replaces them in a single pass, so a file name
    // containing "%2" is left as it is.
    return QStringLiteral("No se pudo comparar «%1» con «%2»: %3")
        .arg(fileName(firstPath_), fileName(secondPath_), QString::fromStdString(error_->message()));
}

QString ComparisonViewModel::progressLabel() const {
    return ValueFormatting::percentLabel(progress_);
}

QString ComparisonViewModel::firstTitle() const {
    return QStringLiteral("A · ") + fileName(firstPath_);
}

QString ComparisonViewModel::secondTitle() const {
    return QStringLiteral("B · ") + fileName(secondPath_);
}

QString ComparisonViewModel::firstSubtitle() const {
    return measured_ ? sideSubtitle(measured_->result.first) : QString();
}

QString ComparisonViewModel::secondSubtitle() const {
    return measured_ ? sideSubtitle(measured_->result.second) : QString();
}

QString ComparisonViewModel::summaryLine() const {
    return measured_ ? ComparisonPresenter{measured_->result}.summaryLine() : QString();
}

// Like the other lines, this is worked out from the result on each call, so there is no cached
// text to renew when the result changes.
QString ComparisonViewModel::offsetLine() const {
    return measured_ ? ComparisonPresenter{measured_->result}.offsetLine() : QString();
}

QString ComparisonViewModel::alignmentLine() const {
    return measured_ ? ComparisonPresenter{measured_->result}.alignmentLine() : QString();
}

QString ComparisonViewModel::commonBandLine() const {
    return measured_ ? ComparisonPresenter{measured_->result}.commonBandLine() : QString();
}

// Each band becomes a map with the keys "label" and "value", in the result's own order; the list
// is empty without a result.
QVariantList ComparisonViewModel::bands() const {
    QVariantList list;
    if (!measured_)
        return list;
    for (const ComparisonResult::BandDifference& band : measured_->result.bands)
        list.append(QVariantMap{{QStringLiteral("label"), ComparisonPresenter::bandLabel(band)},
                                {QStringLiteral("value"), ComparisonPresenter::bandValue(band)}});
    return list;
}

} // namespace tonaro
