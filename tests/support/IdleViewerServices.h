#pragma once

#include "Tonaro/Services/PreferencesStoring.h"
#include "Tonaro/Services/RecentFilesStoring.h"

#include <filesystem>
#include <vector>

namespace tonaro::testing {

// The viewer's preferences and recent files for tests and benchmarks that do not exercise them: nothing is
// kept, every load gives the defaults.
class NoPreferences : public PreferencesStoring {
  public:
    UserPreferences load() override { return {}; }
    void save(const UserPreferences&) override {}
};

class NoRecentFiles : public RecentFilesStoring {
  public:
    std::vector<std::filesystem::path> recentPaths() const override { return {}; }
    void noteOpened(const std::filesystem::path&) override {}
    void clear() override {}
};

} // namespace tonaro::testing
