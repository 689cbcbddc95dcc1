#pragma once

#include "Tonaro/Services/RecentFilesStoring.h"
#include "TonaroDomain/Logger.h"

#include <QString>

#include <mutex>

namespace tonaro {

// Recent files kept in the freedesktop recently-used list (an XBEL file shared with every desktop program),
// read and written by GLib's bookmark file. Only bookmarks that name this application are read, moved or
// removed; every other bookmark is written back with all it held. The file is replaced atomically. A list
// that cannot be read, or holds what GLib cannot keep, counts as empty and is never overwritten, so this
// application never makes a list shorter. Something other than a regular file at the list's path (a named
// pipe, a folder, a device) is never opened either, and is reported once by an error line.
class XbelRecentFiles final : public RecentFilesStoring {
  public:
    static constexpr const char* applicationName = "Tonaro";
    // Entries of this application kept in the list; older ones are removed when a file is added.
    static constexpr int maximumCount = 20;

    // ~/.local/share/recently-used.xbel (XDG_DATA_HOME when set).
    static QString standardListPath();

    explicit XbelRecentFiles(QString listPath = standardListPath(), Logger logger = Logger("Preferences"));

    std::vector<std::filesystem::path> recentPaths() const override;
    void noteOpened(const std::filesystem::path& file) override;
    void clear() override;

  private:
    // False when something other than a regular file stands at the list's path; the first time, says so.
    bool mayOpenList() const;

    QString listPath_;
    Logger logger_;
    mutable std::once_flag reportedUnusable_;
};

} // namespace tonaro
