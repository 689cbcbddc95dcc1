/*
 * Offers the program's commands, and the queries that say whether they apply, on top of the view
 * models that do the work. The constructor passes the view model's change signals on as this
 * object's own, so whoever shows the commands knows when to ask the queries again. Many commands
 * test such a query first, so a call at the wrong moment does nothing. The spectrogram view model
 * is tested for null before use; without it the queries answer false or an empty list.
 */
#include "Tonaro/Application/AppCommands.h"

#include <QVariantMap>

namespace tonaro {

AppCommands::AppCommands(SpectrogramViewModel& viewModel, LibraryViewModel& libraryViewModel,
                         std::shared_ptr<RecentFilesStoring> recentFiles,
                         std::shared_ptr<FilePicking> folderPicker, OpenWindow openWindow, QObject* parent)
    : QObject(parent), viewModel_(&viewModel), libraryViewModel_(&libraryViewModel),
      recentFiles_(std::move(recentFiles)), folderPicker_(std::move(folderPicker)),
      openWindow_(std::move(openWindow)) {
    // Store, phase and info between them decide hasSpectrogram, canSavePNG, canCancelAnalysis and
    // canCompare, so a change in any of the three raises the one stateChanged.
    connect(&viewModel, &SpectrogramViewModel::storeChanged, this, &AppCommands::stateChanged);
    connect(&viewModel, &SpectrogramViewModel::phaseChanged, this, &AppCommands::stateChanged);
    connect(&viewModel, &SpectrogramViewModel::infoChanged, this, &AppCommands::stateChanged);
    connect(&viewModel, &SpectrogramViewModel::recentPathsChanged, this, &AppCommands::recentFilesChanged);
    connect(&viewModel.display(), &SpectrogramDisplaySettings::showsBitrateMarksChanged, this,
            &AppCommands::showsBitrateMarksChanged);
}

bool AppCommands::showsBitrateMarks() const {
    return viewModel_ && viewModel_->display().showsBitrateMarks();
}

bool AppCommands::hasSpectrogram() const {
    return viewModel_ && viewModel_->store() != nullptr;
}

bool AppCommands::canSavePNG() const {
    // A store can be there while its analysis is still running, so the phase is tested as well.
    return hasSpectrogram() && viewModel_->phase().kind != SpectrogramViewModel::PhaseKind::analyzing;
}

bool AppCommands::canCancelAnalysis() const {
    return viewModel_ && viewModel_->phase().kind == SpectrogramViewModel::PhaseKind::analyzing;
}

QVariantList AppCommands::recentFiles() const {
    QVariantList entries;
    if (!viewModel_)
        return entries;
    // For /music/a.flac the title is a.flac, while path keeps the full path, the form that
    // openRecent takes.
    for (const std::filesystem::path& path : viewModel_->recentPaths())
        entries.append(QVariantMap{{"title", QString::fromStdString(path.filename().string())},
                                   {"path", QString::fromStdString(path.string())}});
    return entries;
}

bool AppCommands::hasRecentFiles() const {
    return viewModel_ && !viewModel_->recentPaths().empty();
}

bool AppCommands::canCompare() const {
    // info must have a value because compareWith reads the path of the current file from it.
    return comparison_ && viewModel_ && viewModel_->info().has_value();
}

// canCompare depends on this pointer, so the change has to be announced; null turns comparing off.
void AppCommands::setComparison(ComparisonViewModel* comparison) {
    comparison_ = comparison;
    emit stateChanged();
}

void AppCommands::compareWith() {
    if (!canCompare())
        return;
    comparison_->chooseAndCompare(viewModel_->info()->path);
}

void AppCommands::open() {
    if (viewModel_)
        viewModel_->presentOpenPanel();
}

void AppCommands::openRecent(const QString& path) {
    if (viewModel_)
        viewModel_->open(path.toStdString());
}

// Empties both the storage and the view model's copy, since recentFiles answers from the copy
// alone.
void AppCommands::clearRecentFiles() {
    if (!viewModel_ || !hasRecentFiles())
        return;
    recentFiles_->clear();
    viewModel_->setRecentPaths({});
}

// Brings the view model's copy in line with the storage, and leaves it alone when the two are
// already equal.
void AppCommands::refreshRecentFiles() {
    if (!viewModel_)
        return;
    std::vector<std::filesystem::path> current = recentFiles_->recentPaths();
    if (current != viewModel_->recentPaths())
        viewModel_->setRecentPaths(std::move(current));
}

// Opens the library window before asking for folders, so the window appears even if none is
// chosen.
void AppCommands::analyzeFolder() {
    openWindow_(QStringLiteral("library"));
    // The completion may come after this object is gone (the panel outlives a closed menu).
    QPointer<LibraryViewModel> library = libraryViewModel_;
    // The lambda captures the guarded pointer and not this; an empty choice starts no analysis.
    folderPicker_->chooseFolders([library](std::vector<std::filesystem::path> locations) {
        if (library && !locations.empty())
            library->analyze(locations);
    });
}

void AppCommands::showLibrary() {
    openWindow_(QStringLiteral("library"));
}

void AppCommands::savePNG() {
    if (canSavePNG())
        viewModel_->exportPNG();
}

void AppCommands::stepChannel(bool forward) {
    if (hasSpectrogram())
        viewModel_->display().stepChannel(forward);
}

void AppCommands::stepStream(bool forward) {
    if (hasSpectrogram())
        viewModel_->display().stepStream(forward);
}

void AppCommands::stepFFTSize(bool up) {
    if (hasSpectrogram())
        viewModel_->display().stepFFTSize(up);
}

void AppCommands::stepWindow(bool forward) {
    if (hasSpectrogram())
        viewModel_->display().stepWindow(forward);
}

// Goes through the query, so a call after the analysis has ended is ignored.
void AppCommands::cancelAnalysis() {
    if (canCancelAnalysis())
        viewModel_->cancelAnalysis();
}

void AppCommands::stepPalette(bool forward) {
    if (!hasSpectrogram())
        return;
    SpectrogramDisplaySettings& display = viewModel_->display();
    // The palette is stepped here with next and previous, unlike the other settings, whose step
    // methods belong to the display.
    display.setPalette(forward ? next(display.palette()) : previous(display.palette()));
}

void AppCommands::stepUpperLimit(bool up) {
    if (hasSpectrogram())
        viewModel_->display().stepUpperLimit(up);
}

void AppCommands::stepLowerLimit(bool up) {
    if (hasSpectrogram())
        viewModel_->display().stepLowerLimit(up);
}

// Needs only the view model, as do the toggles and resetZoom below, so these also work before a
// spectrogram exists.
void AppCommands::resetDecibelRange() {
    if (viewModel_)
        viewModel_->display().resetDecibelRange();
}

void AppCommands::toggleFrequencyScale() {
    if (viewModel_)
        viewModel_->display().toggleFrequencyScale();
}

void AppCommands::toggleQualityPanel() {
    if (viewModel_)
        viewModel_->display().toggleQualityPanel();
}

void AppCommands::toggleBitrateMarks() {
    if (viewModel_)
        viewModel_->display().toggleBitrateMarks();
}

void AppCommands::zoomFrequency(bool in) {
    // The two factors are reciprocals, so a zoom in and a zoom out cancel: a step of 2 would give
    // 2 and 0.5.
    if (hasSpectrogram())
        viewModel_->viewportController().zoom(in ? frequencyZoomStep : 1.0 / frequencyZoomStep, 0.5, 0.5, true);
}

void AppCommands::resetZoom() {
    if (viewModel_)
        viewModel_->viewportController().resetZoom();
}

} // namespace tonaro
