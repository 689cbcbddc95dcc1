#pragma once

// What the canvas benchmarks share: Qt Quick on OpenGL with Mesa's software rasteriser and reduced motion, and
// the view model's services they do not exercise (no file dialogs, preferences in memory, no recent files).

#include "Tonaro/Rendering/SceneGraphSetup.h"
#include "Tonaro/Spectrogram/SpectrogramViewModel.h"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSurfaceFormat>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace tonaro::bench {

// Call before the application object exists.
inline void useSoftwareOpenGL() {
    qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    qputenv("TONARO_REDUCE_MOTION", "1");
    tonaro::prepareOpenGLSceneGraph();
}

class NoFilePicker : public FilePicking {
  public:
    void chooseAudioFile(const std::set<std::string>&, LocationCompletion completion) override {
        completion(std::nullopt);
    }
    void chooseSpectrogramDestination(const QString&, LocationCompletion completion) override {
        completion(std::nullopt);
    }
    void chooseReportDestination(const QString&, LocationCompletion completion) override {
        completion(std::nullopt);
    }
    void chooseFolders(LocationsCompletion completion) override { completion({}); }
};

class MemoryPreferences : public PreferencesStoring {
  public:
    UserPreferences load() override { return {}; }
    void save(const UserPreferences&) override {}
};

class NoRecentFiles : public RecentFilesStoring {
  public:
    std::vector<std::filesystem::path> recentURLs() const override { return {}; }
    void noteOpened(const std::filesystem::path&) override {}
    void clear() override {}
};

} // namespace tonaro::bench
