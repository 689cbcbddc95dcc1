#pragma once

#include <filesystem>
#include <vector>

namespace tonaro {

// The desktop's list of recently opened documents, as far as this application's entries go.
class RecentFilesStoring {
  public:
    virtual ~RecentFilesStoring() = default;
    // This application's recent files, most recent first, keeping only those that still exist.
    virtual std::vector<std::filesystem::path> recentPaths() const = 0;
    // Adds the file, or moves it to the front.
    virtual void noteOpened(const std::filesystem::path& file) = 0;
    // Removes this application's entries.
    virtual void clear() = 0;
};

} // namespace tonaro
