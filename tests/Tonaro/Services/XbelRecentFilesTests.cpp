/*
 * Exercises the recent files list, an XBEL file shared with other desktop programs, by calling
 * noteOpened(), recentPaths() and clear() and then reading the file back with a separate XML
 * reader. The tests cover order, the limit on entries and the entries of other programs, which
 * have to survive each rewrite. The rest put something unusable at the list's path and check that
 * it reads as empty and is left exactly as found. Each test gets its own temporary folder, where
 * the audio files must really exist because recentPaths() leaves out files that are gone.
 */
#include "Tonaro/Services/XbelRecentFiles.h"
#include "support/CapturingLogSink.h"
#include "support/NamedPipeWatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QXmlStreamReader>
#include <sys/stat.h>
#include <unistd.h>

using namespace tonaro;
using Paths = std::vector<std::filesystem::path>;

namespace {

// A file that cannot be opened gives empty bytes, the same as an empty file.
QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The parent folder must already exist, so the tests create "share" before calling this.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Every bookmark's href with the names of the applications it lists, in file order.
std::vector<std::pair<QString, QStringList>> bookmarks(const QString& path) {
    std::vector<std::pair<QString, QStringList>> result;
    QXmlStreamReader reader(readAll(path));
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        // name() is the local name without its prefix, so this matches "bookmark" and the next
        // branch matches "bookmark:application". The enclosing "bookmark:applications" matches
        // neither.
        if (reader.name() == QLatin1String("bookmark"))
            result.push_back({reader.attributes().value(QLatin1String("href")).toString(), {}});
        else if (reader.name() == QLatin1String("application") && !result.empty())
            result.back().second.append(reader.attributes().value(QLatin1String("name")).toString());
    }
    // A parse error becomes an extra entry, so a list damaged by a rewrite fails the comparisons
    // and shows the reason instead of passing as a shorter list.
    if (reader.hasError())
        result.push_back({QStringLiteral("PARSE ERROR: ") + reader.errorString(), {}});
    return result;
}

// Gives the percent-encoded file URL, the form in which the list stores its paths.
QString href(const std::filesystem::path& file) {
    return QString::fromUtf8(QUrl::fromLocalFile(QString::fromStdString(file.string())).toEncoded());
}

} // namespace

class XbelRecentFilesTests : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder;

    // init() does not create the "share" folder. The tests that start without a list therefore
    // also need the class under test to create the folder on its first write.
    QString listPath() const { return folder->filePath(QStringLiteral("share/recently-used.xbel")); }
    // Creates the file only if it is absent, so calling this again with the same name brings back
    // a deleted file and leaves an existing one untouched.
    std::filesystem::path audioFile(const char* name) const {
        auto path = std::filesystem::path(folder->path().toStdString()) / name;
        QFile file(QString::fromStdString(path.string()));
        if (!file.exists() && file.open(QIODevice::WriteOnly))
            file.write("RIFF");
        return path;
    }
    // A list written by other desktop programs: one file of another program, one file shared with us.
    QByteArray foreignList(const std::filesystem::path& shared) const {
        // The attributes are in single quotes and gedit has a count of 3, which lets a test tell a
        // rewritten list from the original and see that foreign details were carried over.
        return QByteArray(
                   "<?xml version='1.0' encoding='UTF-8'?>\n"
                   "<xbel version='1.0'\n"
                   "      xmlns:bookmark='http://www.freedesktop.org/standards/desktop-bookmarks'\n"
                   "      xmlns:mime='http://www.freedesktop.org/standards/shared-mime-info'\n"
                   ">\n"
                   "  <!-- kept by other programs -->\n"
                   "  <bookmark href='file:///home/someone/notes.txt' added='2026-01-01T10:00:00.000000Z' "
                   "modified='2026-01-01T10:00:00.000000Z' visited='2026-01-01T10:00:00.000000Z'>\n"
                   "    <info>\n"
                   "      <metadata owner='http://freedesktop.org'>\n"
                   "        <mime:mime-type type='text/plain'/>\n"
                   "        <bookmark:applications>\n"
                   "          <bookmark:application name='gedit' exec='&apos;gedit %u&apos;' "
                   "modified='2026-01-01T10:00:00Z' count='3'/>\n"
                   "        </bookmark:applications>\n"
                   "      </metadata>\n"
                   "    </info>\n"
                   "  </bookmark>\n"
                   "  <bookmark href='") +
               href(shared).toUtf8() +
               QByteArray("' added='2026-01-02T10:00:00Z' modified='2026-01-02T10:00:00Z' "
                          "visited='2026-01-02T10:00:00Z'>\n"
                          "    <info>\n"
                          "      <metadata owner='http://freedesktop.org'>\n"
                          "        <mime:mime-type type='audio/flac'/>\n"
                          "        <bookmark:applications>\n"
                          "          <bookmark:application name='Player' exec='&apos;player %u&apos;' "
                          "modified='2026-01-02T10:00:00Z' count='1'/>\n"
                          "          <bookmark:application name='Tonaro' exec='&apos;tonaro %u&apos;' "
                          "modified='2026-01-02T10:00:00Z' count='1'/>\n"
                          "        </bookmark:applications>\n"
                          "      </metadata>\n"
                          "    </info>\n"
                          "  </bookmark>\n"
                          "</xbel>\n");
    }

  private slots:
    // Replacing the pointer deletes the previous folder with its contents, so each test and each
    // data row starts without a list.
    void init() { folder = std::make_unique<QTemporaryDir>(); }

    void aNewListKeepsFilesMostRecentFirstAndSkipsDeletedOnes() {
        XbelRecentFiles recent(listPath());
        // A list file that does not exist yet counts as empty.
        QVERIFY(recent.recentPaths().empty());
        auto first = audioFile("first.flac"), second = audioFile("second.flac"),
             third = audioFile("third.flac");
        recent.noteOpened(first);
        recent.noteOpened(second);
        recent.noteOpened(third);
        // The three calls follow each other at once, so the order has to hold even for files
        // opened within the same second.
        QCOMPARE(recent.recentPaths(), (Paths{third, second, first}));

        std::filesystem::remove(second);
        // The disk is checked on each call, not only when a file is noted.
        QCOMPARE(recent.recentPaths(), (Paths{third, first}));
        // The deleted file stays in the list itself, and comes back if the file does.
        audioFile("second.flac");
        QCOMPARE(recent.recentPaths(), (Paths{third, second, first}));
    }

    void openingAListedFileMovesItToTheFront() {
        XbelRecentFiles recent(listPath());
        auto a = audioFile("a.wav"), b = audioFile("b.wav");
        recent.noteOpened(a);
        recent.noteOpened(b);
        recent.noteOpened(a);
        QCOMPARE(recent.recentPaths(), (Paths{a, b}));
        // The second opening of a.wav updates its bookmark; three openings leave two bookmarks.
        QCOMPARE(bookmarks(listPath()).size(), size_t(2));
    }

    void otherProgramsEntriesAreKept() {
        auto shared = audioFile("shared.flac"), mine = audioFile("mine.flac");
        QDir().mkpath(folder->filePath(QStringLiteral("share")));
        writeAll(listPath(), foreignList(shared));

        XbelRecentFiles recent(listPath());
        // shared.flac is listed because Tonaro is among its applications. notes.txt names only
        // gedit and is not on the disk either.
        QCOMPARE(recent.recentPaths(), (Paths{shared}));
        recent.noteOpened(mine);
        QCOMPARE(recent.recentPaths(), (Paths{mine, shared}));
        auto afterOpen = bookmarks(listPath());
        // The two foreign bookmarks keep their places and the new one goes at the end. File order
        // is thus not the order of recentPaths(), which puts mine.flac first.
        QCOMPARE(afterOpen.size(), size_t(3));
        QCOMPARE(afterOpen[0],
                 (std::pair{QStringLiteral("file:///home/someone/notes.txt"), QStringList{"gedit"}}));
        QCOMPARE(afterOpen[1].second, (QStringList{"Player", "Tonaro"}));
        QCOMPARE(afterOpen[2].first, href(mine));
        QByteArray text = readAll(listPath());
        QVERIFY(text.contains("<!-- kept by other programs -->"));
        // The original had single quotes around this value, so finding it in double quotes shows
        // that the list was written anew with gedit's count intact.
        QVERIFY(text.contains(R"(count="3")"));

        recent.clear();
        QVERIFY(recent.recentPaths().empty());
        auto afterClear = bookmarks(listPath());
        // clear() takes out Tonaro's part only. The bookmark for mine.flac had no other
        // application and disappears, which brings three down to two, while shared.flac stays with
        // Player alone.
        QCOMPARE(afterClear.size(), size_t(2));
        QCOMPARE(afterClear[0].second, QStringList{"gedit"});
        QCOMPARE(afterClear[1], (std::pair{href(shared), QStringList{"Player"}}));
    }

    void afterClearingOpeningAFileListsExactlyThatFile() {
        XbelRecentFiles recent(listPath());
        auto a = audioFile("a.flac"), b = audioFile("b.flac");
        recent.noteOpened(a);
        recent.clear();
        // Opening a file after clear() must not bring a.flac back, although that file is still on
        // the disk.
        recent.noteOpened(b);
        QCOMPARE(recent.recentPaths(), (Paths{b}));
    }

    void aBrokenListReadsAsEmptyAndIsNeverOverwritten_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("malformed XML") << QByteArray("<xbel version=\"1.0\"><bookmark href=\"file:///x\">");
        QTest::newRow("not a bookmark list") << QByteArray("<?xml version=\"1.0\"?><html><body/></html>");
        // Content the bookmark reader cannot keep: rewriting the list would lose it.
        QTest::newRow("element the reader does not know") << QByteArray(
            "<?xml version=\"1.0\"?>\n<xbel version=\"1.0\">\n  <folder><title>Música</title></folder>\n"
            "</xbel>\n");
    }
    void aBrokenListReadsAsEmptyAndIsNeverOverwritten() {
        QFETCH(QByteArray, contents);
        QDir().mkpath(folder->filePath(QStringLiteral("share")));
        writeAll(listPath(), contents);
        XbelRecentFiles recent(listPath());
        QVERIFY(recent.recentPaths().empty());
        // Both writing calls run against the bad list. The bytes are compared afterwards, so even
        // a rewrite that only changed the spacing would fail.
        recent.noteOpened(audioFile("a.flac"));
        recent.clear();
        QCOMPARE(readAll(listPath()), contents);
    }

    void anUnreadableListIsLeftAlone() {
        // Root can read the file whatever its mode, so the list would not be unreadable and the
        // test would prove nothing.
        if (geteuid() == 0)
            QSKIP("file permissions do not apply to root");
        QDir().mkpath(folder->filePath(QStringLiteral("share")));
        auto shared = audioFile("shared.flac");
        writeAll(listPath(), foreignList(shared));
        // Only reading is taken away. Write permission remains, so nothing but the store's own
        // restraint keeps the list from being overwritten.
        QFile::setPermissions(listPath(), QFileDevice::WriteOwner);
        XbelRecentFiles recent(listPath());
        QVERIFY(recent.recentPaths().empty());
        recent.noteOpened(audioFile("a.flac"));
        recent.clear();
        // Reading has to be allowed again before the test can compare the contents.
        QFile::setPermissions(listPath(), QFileDevice::WriteOwner | QFileDevice::ReadOwner);
        QCOMPARE(readAll(listPath()), foreignList(shared));
    }

    void aListThatCannotBeOpenedIsLeftAlone() {
        // A folder where the list should be: it exists but cannot be read as a file, even by root.
        QDir().mkpath(listPath());
        XbelRecentFiles recent(listPath());
        QVERIFY(recent.recentPaths().empty());
        recent.noteOpened(audioFile("a.flac"));
        recent.clear();
        QVERIFY(QFileInfo(listPath()).isDir());
        // The folder is still there and still empty, so no file was written into it by either
        // call.
        QVERIFY(QDir(listPath()).isEmpty());
    }

    // A named pipe where the list belongs is never opened (opening it would wait for a writer and hold up the
    // program) nor replaced; the list counts as empty and one error line says why, however often it is read.
    void aNamedPipeInPlaceOfTheListIsNeitherOpenedNorReplaced() {
        QDir().mkpath(folder->filePath(QStringLiteral("share")));
        QCOMPARE(::mkfifo(QFile::encodeName(listPath()).constData(), 0600), 0);
        auto sink = std::make_shared<tonaro::testing::CapturingLogSink>();
        // The watch needs the pipe to exist and has to be in place before the store first touches
        // the path, or an early opening could be missed.
        tonaro::testing::NamedPipeWatch watch(listPath().toStdString());
        {
            // The scope ends the store before the watch is asked, so its destructor is covered as
            // well.
            XbelRecentFiles recent(listPath(), Logger("Preferences", sink));
            QVERIFY(recent.recentPaths().empty());
            recent.noteOpened(audioFile("a.flac"));
            recent.clear();
            QVERIFY(recent.recentPaths().empty());
        }
        QVERIFY(!watch.wasOpened());
        struct stat status {};
        // lstat() looks at the path without opening the pipe or following a link. A regular file
        // moved over the pipe would show up in the mode.
        QCOMPARE(::lstat(QFile::encodeName(listPath()).constData(), &status), 0);
        QVERIFY(S_ISFIFO(status.st_mode));
        // Four calls met the pipe, yet only one line was logged.
        QCOMPARE(sink->lines.size(), size_t(1));
        QVERIFY(sink->lines[0].level == LogLevel::error);
        QCOMPARE(
            QString::fromStdString(sink->lines[0].message),
            QStringLiteral("No se usa la lista de archivos recientes: ") + listPath() +
                QStringLiteral(" no es un archivo normal (tubería con nombre); no se lee ni se reemplaza"));
    }

    void onlyTheNewestEntriesAreKept() {
        XbelRecentFiles recent(listPath());
        Paths opened;
        // Opens three files more than the limit. All of them exist on the disk, so only the limit
        // can shorten the result.
        for (int i = 0; i < XbelRecentFiles::maximumCount + 3; ++i) {
            auto name = "track" + std::to_string(i) + ".flac";
            opened.push_back(audioFile(name.c_str()));
            recent.noteOpened(opened.back());
        }
        auto listed = recent.recentPaths();
        QCOMPARE(listed.size(), size_t(XbelRecentFiles::maximumCount));
        QCOMPARE(listed.front(), opened.back());
        // Files 0, 1 and 2 are the oldest and drop out, which leaves file 3 as the last one
        // listed.
        QCOMPARE(listed.back(), opened[3]);
    }
};

QTEST_MAIN(XbelRecentFilesTests)
#include "XbelRecentFilesTests.moc"
