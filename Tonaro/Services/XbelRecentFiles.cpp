/*
 * Keeps this application's recent files inside the desktop's shared XBEL bookmark list, next to
 * those of other programs. An operation first checks that the path may be opened, then parses the
 * whole file with GLib and picks out the bookmarks that name this application; adding and clearing
 * change them in memory and replace the file. Nothing of the list is cached between calls, so an
 * operation starts from what was last written by any program. A bookmark shared with another
 * program outlives the removal of this application from it.
 */
#include "Tonaro/Services/XbelRecentFiles.h"

#include "Tonaro/Services/NonRegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>
#include <glib.h>
#include <memory>
#include <optional>
#include <system_error>

namespace tonaro {

namespace {

// One deleter with an overload per GLib type. unique_ptr calls it only for non-null pointers, so
// results that GLib left null need no check.
struct GLibRelease {
    void operator()(GBookmarkFile* bookmarks) const { g_bookmark_file_free(bookmarks); }
    void operator()(GError* error) const { g_error_free(error); }
    void operator()(gchar* text) const { g_free(text); }
    void operator()(gchar** texts) const { g_strfreev(texts); }
    void operator()(GDateTime* time) const { g_date_time_unref(time); }
};
using BookmarkFile = std::unique_ptr<GBookmarkFile, GLibRelease>;
using Error = std::unique_ptr<GError, GLibRelease>;
using Text = std::unique_ptr<gchar, GLibRelease>;
using Texts = std::unique_ptr<gchar*, GLibRelease>;
using DateTime = std::unique_ptr<GDateTime, GLibRelease>;

// GLib quotes the command line when it stores it: this is written as exec="'tonaro %u'".
constexpr const char* applicationCommand = "tonaro %u";
constexpr const char* applicationName = XbelRecentFiles::applicationName;

// What reading the list gave: bookmarks, nothing (no list yet), or a list that must not be touched.
struct ReadOutcome {
    // The difference matters to noteOpened: a missing list is started afresh, an unusable one is
    // left as it is so that its content is not overwritten.
    enum class State { parsed, missing, unusable };
    State state = State::missing;
    BookmarkFile bookmarks;
    QStringList comments; // GLib does not keep them; they are written back after the root's start tag
};

// Collects comments from any depth, in document order. The loop also ends at a syntax error, since
// atEnd is then true.
QStringList commentsIn(const QByteArray& bytes) {
    QStringList comments;
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::Comment)
            comments.append(reader.text().toString());
    return comments;
}

ReadOutcome readList(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return {ReadOutcome::State::missing, {}, {}};
    if (!file.open(QIODevice::ReadOnly))
        return {ReadOutcome::State::unusable, {}, {}};
    const QByteArray bytes = file.readAll();
    // A blank file counts as no list, so noteOpened may fill it instead of giving up on it as
    // unparsable.
    if (bytes.trimmed().isEmpty())
        return {ReadOutcome::State::missing, {}, {}};
    BookmarkFile bookmarks(g_bookmark_file_new());
    GError* failure = nullptr;
    const bool loaded = g_bookmark_file_load_from_data(bookmarks.get(), bytes.constData(),
                                                       static_cast<gsize>(bytes.size()), &failure);
    // Takes ownership at once, so that the error is freed on either way out.
    Error error(failure);
    if (!loaded)
        return {ReadOutcome::State::unusable, {}, {}};
    return {ReadOutcome::State::parsed, std::move(bookmarks), commentsIn(bytes)};
}

// Replaces the list in one step; false when it could not be written (the old list then stays as it was).
bool writeList(const QString& path, GBookmarkFile* bookmarks, const QStringList& comments) {
    gsize length = 0;
    Text data(g_bookmark_file_to_data(bookmarks, &length, nullptr));
    if (!data)
        return false;
    QByteArray bytes(data.get(), static_cast<qsizetype>(length));
    // The search starts at the root element because the XML declaration before it has a '>' of its
    // own. Comments that stood elsewhere in the file end up here too.
    const qsizetype rootTagEnd = bytes.indexOf('>', bytes.indexOf("<xbel"));
    if (!comments.isEmpty() && rootTagEnd >= 0) {
        QByteArray kept;
        for (const QString& comment : comments)
            kept += "\n  <!--" + comment.toUtf8() + "-->";
        bytes.insert(rootTagEnd + 1, kept);
    }

    // QSaveFile does not create missing folders, and the data folder may not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result need not be checked here: QSaveFile remembers a failed write, and commit then
    // returns false without replacing the old list.
    file.write(bytes);
    return file.commit();
}

// The result is the key of the bookmark, so different spellings of one path must agree:
// "/music/../a b.wav" and "/a b.wav" both end in "/a%20b.wav". The path is normalised as text
// only, so links are not resolved and a link has a bookmark apart from its target. When no
// absolute path can be formed, the path is used as given.
QByteArray fileHref(const std::filesystem::path& file) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(file, error);
    return QUrl::fromLocalFile(QString::fromStdString((error ? file : absolute).lexically_normal().string()))
        .toEncoded(QUrl::FullyEncoded);
}

// Gives nothing for a bookmark of another scheme, such as a web page.
std::optional<std::filesystem::path> localPath(const char* href) {
    QUrl url(QString::fromUtf8(href));
    if (!url.isLocalFile())
        return std::nullopt;
    return std::filesystem::path(url.toLocalFile().toStdString());
}

// Microseconds since the epoch, as GLib keeps the times of the list.
int64_t microseconds(GDateTime* time) {
    return g_date_time_to_unix(time) * G_USEC_PER_SEC + g_date_time_get_microsecond(time);
}

// Splits the time because GLib builds it from whole seconds: 1,500,000 becomes second 1 plus
// 500,000 microseconds.
DateTime dateTime(int64_t microsecondsSinceEpoch) {
    DateTime seconds(g_date_time_new_from_unix_utc(microsecondsSinceEpoch / G_USEC_PER_SEC));
    return DateTime(g_date_time_add(seconds.get(), microsecondsSinceEpoch % G_USEC_PER_SEC));
}

struct OwnEntry {
    // A copy, because the array of addresses from GLib is freed when ownEntries returns and forget
    // may remove the bookmark itself.
    std::string uri;
    size_t index; // place in the file
    std::optional<int64_t> modified;
};

// This application's bookmarks, most recent first; entries without a usable time rank by their place in the
// file, later ones being newer (new bookmarks are appended).
std::vector<OwnEntry> ownEntries(GBookmarkFile* bookmarks) {
    gsize count = 0;
    Texts uris(g_bookmark_file_get_uris(bookmarks, &count));
    std::vector<OwnEntry> entries;
    for (gsize i = 0; i < count; ++i) {
        const char* uri = uris.get()[i];
        GDateTime* stamp = nullptr; // owned by the list
        // Fails when the bookmark does not name this application, which is how other programs'
        // bookmarks are skipped.
        if (!g_bookmark_file_get_application_info(bookmarks, uri, applicationName, nullptr, nullptr, &stamp,
                                                  nullptr))
            continue;
        entries.push_back({uri, i, stamp ? std::optional(microseconds(stamp)) : std::nullopt});
    }
    // Entries with times 100 and 200 and two without a time at places 3 and 5 come out as 200,
    // 100, place 5, place 3.
    std::stable_sort(entries.begin(), entries.end(), [](const OwnEntry& a, const OwnEntry& b) {
        if (a.modified.has_value() != b.modified.has_value())
            return a.modified.has_value();
        if (a.modified != b.modified)
            return a.modified > b.modified;
        return a.index > b.index;
    });
    return entries;
}

// Removes this application from a bookmark; the bookmark goes when no other program names it.
void forget(GBookmarkFile* bookmarks, const std::string& uri) {
    g_bookmark_file_remove_application(bookmarks, uri.c_str(), applicationName, nullptr);
    // Counted after the removal: zero means that this application was the last one named.
    gsize remaining = 0;
    Texts applications(g_bookmark_file_get_applications(bookmarks, uri.c_str(), &remaining, nullptr));
    if (remaining == 0)
        g_bookmark_file_remove_item(bookmarks, uri.c_str(), nullptr);
}

} // namespace

QString XbelRecentFiles::standardListPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/recently-used.xbel");
}

XbelRecentFiles::XbelRecentFiles(QString listPath, Logger logger)
    : listPath_(std::move(listPath)), logger_(std::move(logger)) {}

// The path is examined anew on every call, so the list is used again once a regular file stands
// there, while call_once keeps repeated calls from filling the log.
bool XbelRecentFiles::mayOpenList() const {
    const auto kind = nonRegularFileKind(listPath_);
    if (!kind)
        return true;
    std::call_once(reportedUnusable_, [&] {
        logger_.error("No se usa la lista de archivos recientes: %{public}s no es un archivo normal "
                      "(%{public}s); no se lee ni se reemplaza",
                      {listPath_.toStdString(), kind->toStdString()});
    });
    return false;
}

std::vector<std::filesystem::path> XbelRecentFiles::recentPaths() const {
    if (!mayOpenList())
        return {};
    ReadOutcome list = readList(listPath_);
    // A missing and an unusable list both read as empty.
    if (list.state != ReadOutcome::State::parsed)
        return {};
    std::vector<std::filesystem::path> files;
    for (const OwnEntry& entry : ownEntries(list.bookmarks.get())) {
        auto path = localPath(entry.uri.c_str());
        std::error_code error;
        // The error_code overload does not throw, so a file that cannot be examined is just left
        // out. The entry itself stays in the list.
        if (path && std::filesystem::exists(*path, error))
            files.push_back(*path);
    }
    return files;
}

void XbelRecentFiles::noteOpened(const std::filesystem::path& file) {
    if (!mayOpenList())
        return;
    ReadOutcome list = readList(listPath_);
    if (list.state == ReadOutcome::State::unusable)
        return;
    if (list.state == ReadOutcome::State::missing)
        list.bookmarks.reset(g_bookmark_file_new());
    GBookmarkFile* bookmarks = list.bookmarks.get();

    // Times must rise strictly so that the order of the list is the order of opening, even within one tick.
    int64_t now = g_get_real_time();
    // The newest entry comes first, so one step is enough: with a clock at 5000 and entries at
    // 7000 and 6000, now becomes 8000 and the second entry no longer matters. This also covers a
    // clock that was set back.
    for (const OwnEntry& entry : ownEntries(bookmarks))
        if (entry.modified && *entry.modified >= now)
            now = *entry.modified + 1000;
    const DateTime time = dateTime(now);

    const QByteArray href = fileHref(file);
    const char* uri = href.constData();
    // Only a new bookmark gets a type and an added time; an existing one, perhaps made by another
    // program, keeps its own.
    if (!g_bookmark_file_has_item(bookmarks, uri)) {
        const QString mimeType =
            QMimeDatabase().mimeTypeForFile(QString::fromStdString(file.string())).name();
        g_bookmark_file_set_mime_type(bookmarks, uri, mimeType.toUtf8().constData()); // creates the bookmark
        g_bookmark_file_set_added_date_time(bookmarks, uri, time.get());
    }
    // Another program's bookmark of the same file gets this application added to its list of applications.
    guint count = 0;
    // The count stays 0 when this application is not yet named there, so a first opening stores 1
    // and a later one the previous count plus one.
    g_bookmark_file_get_application_info(bookmarks, uri, applicationName, nullptr, &count, nullptr, nullptr);
    g_bookmark_file_set_application_info(bookmarks, uri, applicationName, applicationCommand, count + 1,
                                         time.get(), nullptr);
    g_bookmark_file_set_modified_date_time(bookmarks, uri, time.get());
    g_bookmark_file_set_visited_date_time(bookmarks, uri, time.get());

    // Read again after the update, so the file just opened ranks first and the oldest entries are
    // the ones dropped. If the maximum were 3, a fourth entry, at index 3, would go.
    const auto entries = ownEntries(bookmarks);
    for (size_t i = maximumCount; i < entries.size(); ++i)
        forget(bookmarks, entries[i].uri);
    writeList(listPath_, bookmarks, list.comments);
}

void XbelRecentFiles::clear() {
    if (!mayOpenList())
        return;
    ReadOutcome list = readList(listPath_);
    // With no list there is nothing to clear, and no file is created.
    if (list.state != ReadOutcome::State::parsed)
        return;
    const auto entries = ownEntries(list.bookmarks.get());
    // Without entries of its own the application leaves the shared file unwritten.
    if (entries.empty())
        return;
    for (const OwnEntry& entry : entries)
        forget(list.bookmarks.get(), entry.uri);
    writeList(listPath_, list.bookmarks.get(), list.comments);
}

} // namespace tonaro
