#pragma once

#include "Tonaro/Comparison/ComparisonViewModel.h"
#include "Tonaro/Library/LibraryViewModel.h"
#include "Tonaro/Services/FilePicking.h"
#include "Tonaro/Services/RecentFilesStoring.h"
#include "Tonaro/Spectrogram/SpectrogramViewModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

namespace tonaro {

// The menu-bar commands of both windows: what each entry does and when it is enabled. The menus only show
// these properties and call these operations; an operation whose entry is disabled does nothing, so a
// shortcut of a disabled entry has no effect either. Enabled states follow the view model's spectrogram,
// phase and recent files. Main thread only.
class AppCommands : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasSpectrogram READ hasSpectrogram NOTIFY stateChanged)
    Q_PROPERTY(bool canSavePNG READ canSavePNG NOTIFY stateChanged)
    Q_PROPERTY(bool canCancelAnalysis READ canCancelAnalysis NOTIFY stateChanged)
    Q_PROPERTY(bool canCompare READ canCompare NOTIFY stateChanged)
    Q_PROPERTY(QVariantList recentFiles READ recentFiles NOTIFY recentFilesChanged)
    Q_PROPERTY(bool hasRecentFiles READ hasRecentFiles NOTIFY recentFilesChanged)
    // The check mark of "Marcas de bit rate".
    Q_PROPERTY(bool showsBitrateMarks READ showsBitrateMarks NOTIFY showsBitrateMarksChanged)

  public:
    // Opens or brings forward the window "main" or "library".
    using OpenWindow = std::function<void(const QString& identifier)>;

    AppCommands(SpectrogramViewModel& viewModel, LibraryViewModel& libraryViewModel,
                std::shared_ptr<RecentFilesStoring> recentFiles, std::shared_ptr<FilePicking> folderPicker,
                OpenWindow openWindow, QObject* parent = nullptr);

    // The stepping entries need a spectrogram on screen.
    bool hasSpectrogram() const;
    // "Guardar como PNG…": a spectrogram that is not being analysed.
    bool canSavePNG() const;
    // "Cancelar análisis": only while an analysis runs.
    bool canCancelAnalysis() const;
    // "Comparar con…": a file is open (it becomes A) and a comparison can be shown.
    bool canCompare() const;
    // The comparison "Comparar con…" opens; without one the entry stays disabled.
    void setComparison(ComparisonViewModel* comparison);
    // The "Abrir recientes" entries in list order: maps with "title" (the file name) and "path".
    QVariantList recentFiles() const;
    bool hasRecentFiles() const;
    bool showsBitrateMarks() const;

    Q_INVOKABLE void open();
    Q_INVOKABLE void openRecent(const QString& path);
    // "Borrar menú": empties the desktop's list of this application's recent files, then the menu's.
    Q_INVOKABLE void clearRecentFiles();
    // Reads the desktop's list again (as "Abrir recientes" opens): another program may have emptied it, or
    // files in it may be gone.
    Q_INVOKABLE void refreshRecentFiles();
    // Brings the library forward first, then asks for files and folders and analyses them there.
    Q_INVOKABLE void analyzeFolder();
    Q_INVOKABLE void showLibrary();
    Q_INVOKABLE void savePNG();
    // Asks for a second file and compares the open one (A) with it (B).
    Q_INVOKABLE void compareWith();

    Q_INVOKABLE void stepChannel(bool forward);
    Q_INVOKABLE void stepStream(bool forward);
    Q_INVOKABLE void stepFFTSize(bool up);
    Q_INVOKABLE void stepWindow(bool forward);
    Q_INVOKABLE void cancelAnalysis();

    Q_INVOKABLE void stepPalette(bool forward);
    Q_INVOKABLE void stepUpperLimit(bool up);
    Q_INVOKABLE void stepLowerLimit(bool up);
    Q_INVOKABLE void resetDecibelRange();
    Q_INVOKABLE void toggleFrequencyScale();
    Q_INVOKABLE void toggleQualityPanel();
    // "Marcas de bit rate": a display choice, kept between launches; works without a spectrogram too.
    Q_INVOKABLE void toggleBitrateMarks();
    // "Acercar frecuencia" / "Alejar frecuencia": the frequency axis by frequencyZoomStep (or its inverse)
    // around the middle of the visible range; needs a spectrogram.
    Q_INVOKABLE void zoomFrequency(bool in);
    Q_INVOKABLE void resetZoom();

    // A power of two: zooming in and then out again gives back exactly the window it started from.
    static constexpr double frequencyZoomStep = 2.0;

  signals:
    void stateChanged();
    void recentFilesChanged();
    void showsBitrateMarksChanged();

  private:
    QPointer<SpectrogramViewModel> viewModel_;
    QPointer<LibraryViewModel> libraryViewModel_;
    QPointer<ComparisonViewModel> comparison_;
    std::shared_ptr<RecentFilesStoring> recentFiles_;
    std::shared_ptr<FilePicking> folderPicker_;
    OpenWindow openWindow_;
};

} // namespace tonaro
