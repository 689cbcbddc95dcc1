#include "Tonaro/Application/FileOpenRouter.h"
#include "support/TemporaryDirectory.h"

#include <QTest>

#include <fstream>

using namespace tonaro;
using namespace tonaro::testing;

Q_DECLARE_METATYPE(std::vector<std::filesystem::path>)

namespace {

// "spectrogram: a" or "library: b, a" (file names), or "nothing": readable in a failure message.
QString describe(const std::optional<FileOpenRouter::Destination>& destination) {
    if (!destination)
        return "nothing";
    if (const auto* one = std::get_if<FileOpenRouter::Spectrogram>(&*destination))
        return "spectrogram: " + QString::fromStdString(one->path.filename().string());
    QStringList names;
    for (const auto& path : std::get<FileOpenRouter::Library>(*destination).paths)
        names.append(QString::fromStdString(path.filename().string()));
    return "library: " + names.join(", ");
}

} // namespace

// Where opened or dropped items go: one file to the spectrogram window, a folder or several items (in the
// order received) to the library, nothing for nothing.
class FileOpenRouterTests : public QObject {
    Q_OBJECT

    TemporaryDirectory folder;
    std::filesystem::path fileA = folder / "a.flac";
    std::filesystem::path fileB = folder / "b.flac";
    std::filesystem::path subfolder = folder / "album";
    std::filesystem::path loop = folder / "loop";

  private slots:
    void initTestCase() {
        std::ofstream(fileA) << "x";
        std::ofstream(fileB) << "x";
        std::filesystem::create_directory(subfolder);
        // A link to itself: asking whether it is a directory fails (too many levels of links).
        std::filesystem::create_symlink(loop, loop);
    }

    void routes_data() {
        QTest::addColumn<std::vector<std::filesystem::path>>("paths");
        QTest::addColumn<QString>("expected");
        using Paths = std::vector<std::filesystem::path>;
        // A name longer than any file system allows: its status cannot be read either.
        const std::filesystem::path tooLong = folder / std::string(300, 'n');

        QTest::newRow("nothing") << Paths{} << "nothing";
        QTest::newRow("one file") << Paths{fileA} << "spectrogram: a.flac";
        QTest::newRow("one folder") << Paths{subfolder} << "library: album";
        QTest::newRow("two files") << Paths{fileB, fileA} << "library: b.flac, a.flac";
        QTest::newRow("file then folder") << Paths{fileA, subfolder} << "library: a.flac, album";
        QTest::newRow("folder then file") << Paths{subfolder, fileA} << "library: album, a.flac";
        QTest::newRow("status unreadable (link loop) counts as a file") << Paths{loop} << "spectrogram: loop";
        QTest::newRow("status unreadable (name too long) counts as a file")
            << Paths{tooLong} << "spectrogram: " + QString(300, 'n');
        QTest::newRow("a missing path is a file too")
            << Paths{folder / "gone.wav"} << "spectrogram: gone.wav";
        QTest::newRow("any extension goes to the spectrogram")
            << Paths{folder / "notes.txt"} << "spectrogram: notes.txt";
    }

    void routes() {
        QFETCH(std::vector<std::filesystem::path>, paths);
        QFETCH(QString, expected);
        const std::optional<FileOpenRouter::Destination> destination = FileOpenRouter::destination(paths);
        QCOMPARE(describe(destination), expected);
        // The library gets the whole list as received, full paths included.
        if (const auto* library = destination ? std::get_if<FileOpenRouter::Library>(&*destination) : nullptr)
            QVERIFY(library->paths == paths);
    }
};

QTEST_GUILESS_MAIN(FileOpenRouterTests)
#include "FileOpenRouterTests.moc"
