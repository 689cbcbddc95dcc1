#pragma once

#include "Tonaro/Services/RecentFilesStoring.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace tonaro::testing {

// A recent-files list in memory, newest first; a file opened again moves to the front.
class FakeRecentFiles : public RecentFilesStoring {
  public:
    std::vector<std::filesystem::path> recentPaths() const override { return list; }
    void noteOpened(const std::filesystem::path& file) override {
        std::erase(list, file);
        list.insert(list.begin(), file);
    }
    void clear() override { list.clear(); }

    std::vector<std::filesystem::path> list;
};

} // namespace tonaro::testing
