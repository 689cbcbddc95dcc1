#pragma once

#include "Tonaro/Application/DeferredStartAnalyzer.h"
#include "Tonaro/Comparison/ComparisonViewModel.h"
#include "Tonaro/Export/ImageExporting.h"
#include "Tonaro/Library/LibraryViewModel.h"
#include "Tonaro/Services/FilePicking.h"
#include "Tonaro/Services/PreferencesStoring.h"
#include "Tonaro/Services/RecentFilesStoring.h"
#include "Tonaro/Services/WindowFrameStore.h"
#include "Tonaro/Spectrogram/SpectrogramViewModel.h"
#include "TonaroDomain/AudioAnalyzing.h"
#include "TonaroDomain/LibraryAnalyzing.h"

#include <memory>

namespace tonaro {

// Owns, for the life of the process, the two view models and the services they were given. Main thread only;
// never copied.
class AppEnvironment {
  public:
    // What the view models are built over; tests substitute any of them.
    struct Services {
        std::shared_ptr<AudioAnalyzing> analyzer;
        std::shared_ptr<LibraryAnalyzing> libraryAnalyzer;
        std::shared_ptr<FilePicking> filePicker;        // the spectrogram window's panels
        std::shared_ptr<FilePicking> libraryFilePicker; // the library's panels
        std::shared_ptr<ImageExporting> imageExporter;
        std::shared_ptr<PreferencesStoring> preferences;
        std::shared_ptr<RecentFilesStoring> recentFiles;
        // Where the windows' sizes are kept between launches; without one every window opens at its default.
        std::shared_ptr<WindowFrameStore> windowFrames;
        // Compares two files for the spectrogram window; the standard decoders when absent.
        std::shared_ptr<const AudioComparer> comparer;
        // When set, the analyzer above holds back its analyses until the main window's first frame is shown.
        std::shared_ptr<DeferredStartAnalyzer> deferredAnalyzer;

        // One analysis engine over the standard decoders serving both view models (the single-file analyses
        // held until the first frame), the dialogs, the PNG exporter and the user's stores.
        static Services standard();
    };

    // The standard services.
    AppEnvironment();
    explicit AppEnvironment(Services services);
    AppEnvironment(const AppEnvironment&) = delete;
    AppEnvironment& operator=(const AppEnvironment&) = delete;

    SpectrogramViewModel& spectrogramViewModel() { return *spectrogramViewModel_; }
    LibraryViewModel& libraryViewModel() { return *libraryViewModel_; }
    // The comparison of two files in the spectrogram window, with its display settings.
    ComparisonViewModel& comparisonViewModel() { return *comparisonViewModel_; }
    const Services& services() const { return services_; }
    // The main window's first frame is on screen: held analyses start now.
    void firstFrameShown();

  private:
    Services services_;
    std::unique_ptr<SpectrogramViewModel> spectrogramViewModel_;
    std::unique_ptr<LibraryViewModel> libraryViewModel_;
    std::unique_ptr<ComparisonViewModel> comparisonViewModel_;
};

} // namespace tonaro
