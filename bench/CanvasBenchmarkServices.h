#pragma once

// The view model's services that the canvas benchmarks do not exercise: no file dialogs, preferences in
// memory, no recent files.

#include "Tonaro/Spectrogram/SpectrogramViewModel.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace tonaro::bench {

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
