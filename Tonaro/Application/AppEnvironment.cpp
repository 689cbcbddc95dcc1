/*
 * Builds the object graph behind the windows and wires the reactions between its parts. The
 * constructor passes the services to the spectrogram and library view models, then builds the
 * comparison over the spectrogram's display settings, and last connects the signals. Files opened
 * close an active comparison, and finished work queues a release of free heap pages. Single-file
 * analyses stay held until firstFrameShown is called.
 */
#include "Tonaro/Application/AppEnvironment.h"

#include "Tonaro/Application/AllocatorPolicy.h"

#include "Tonaro/Export/PNGImageExporter.h"
#include "Tonaro/Services/FileDialogPicker.h"
#include "Tonaro/Services/SettingsPreferencesStore.h"
#include "Tonaro/Services/XbelRecentFiles.h"
#include "TonaroEngine/AnalysisEngine.h"

#include <QMetaObject>

namespace tonaro {

AppEnvironment::Services AppEnvironment::Services::standard() {
    auto engine = std::make_shared<AnalysisEngine>();
    // The same object goes into both analyzer and deferredAnalyzer, so firstFrameShown opens the
    // very gate the spectrogram's analyses wait at. The library gets the bare engine and is never
    // held.
    auto deferred = std::make_shared<DeferredStartAnalyzer>(engine);
    // One settings file for both stores, so that one that cannot be used is reported once.
    auto settings = SettingsPreferencesStore::standardSettings();
    // comparer is left null here; the constructor fills it in.
    return {
        .analyzer = deferred,
        .libraryAnalyzer = engine,
        .filePicker = std::make_shared<FileDialogPicker>(),
        .libraryFilePicker = std::make_shared<FileDialogPicker>(),
        .imageExporter = std::make_shared<PNGImageExporter>(),
        .preferences = std::make_shared<SettingsPreferencesStore>(settings),
        .recentFiles = std::make_shared<XbelRecentFiles>(),
        .windowFrames = std::make_shared<WindowFrameStore>(settings),
        .deferredAnalyzer = deferred,
    };
}

AppEnvironment::AppEnvironment() : AppEnvironment(Services::standard()) {}

// Members are initialised in their declared order, so services_ is ready before the view models
// read it; the parameter has been moved from by then.
AppEnvironment::AppEnvironment(Services services)
    : services_(std::move(services)), spectrogramViewModel_(std::make_unique<SpectrogramViewModel>(
                                          services_.analyzer, services_.filePicker, services_.imageExporter,
                                          services_.preferences, services_.recentFiles)),
      libraryViewModel_(
          std::make_unique<LibraryViewModel>(services_.libraryAnalyzer, services_.libraryFilePicker)) {
    if (!services_.comparer)
        services_.comparer = std::make_shared<AudioComparer>();
    comparisonViewModel_ = std::make_unique<ComparisonViewModel>(services_.comparer, services_.filePicker,
                                                                 services_.imageExporter,
                                                                 spectrogramViewModel_->display());
    // Opening a file shows it: a comparison on screen gives way to the single view.
    ComparisonViewModel* comparison = comparisonViewModel_.get();
    // The comparison is the connection's context object, so Qt drops the connection when it is
    // destroyed and the lambda cannot run with a dangling pointer.
    QObject::connect(spectrogramViewModel_.get(), &SpectrogramViewModel::fileOpened, comparison, [comparison] {
        if (comparison->isActive())
            comparison->close();
    });
    // An analysis or a scan that ended has freed its buffers, whose pages the heaps keep until told
    // otherwise. Queued, so that the event that ended the work has gone too.
    const auto releaseLater = [](QObject* context) {
        QMetaObject::invokeMethod(context, &AllocatorPolicy::releaseFreePages, Qt::QueuedConnection);
    };
    SpectrogramViewModel* spectrogram = spectrogramViewModel_.get();
    // Every phase but analyzing counts as ended here, whereas the library below releases only on
    // finished.
    QObject::connect(spectrogram, &SpectrogramViewModel::phaseChanged, spectrogram,
                     [spectrogram, releaseLater] {
                         if (spectrogram->phase().kind != SpectrogramViewModel::PhaseKind::analyzing)
                             releaseLater(spectrogram);
                     });
    LibraryViewModel* library = libraryViewModel_.get();
    QObject::connect(library, &LibraryViewModel::phaseChanged, library, [library, releaseLater] {
        if (library->phase() == LibraryViewModel::Phase::finished)
            releaseLater(library);
    });
}

void AppEnvironment::firstFrameShown() {
    if (services_.deferredAnalyzer)
        services_.deferredAnalyzer->release();
}

} // namespace tonaro
