/*
 * Checks which output paths are refused and the exact Spanish reason given for each. Every row
 * builds a fresh Scene on disk, because the answers depend on real files, links and a pipe, not on
 * the spelling of a path alone. A refusal comes back as an optional text, and no value means that
 * the path may be written.
 */
#include "Tonaro/Presentation/OutputDestination.h"

#include "support/TemporaryDirectory.h"

#include <QtTest>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace tonaro;
namespace fs = std::filesystem;

namespace {

// A folder with an input file and, around it, every kind of path an output must not be written over: a named
// pipe, a folder, the input under other names (a symbolic link, a hard link, "sub/..").
struct Scene {
    // Initialized before the constructor body runs, which creates everything else inside it.
    testing::TemporaryDirectory scratch;
    Scene() {
        std::ofstream(scratch / "song.flac") << "audio bytes";
        std::ofstream(scratch / "other.png") << "an older picture";
        fs::create_directory(scratch / "folder");
        // Empty, but it has to exist for "sub/../song.flac" to resolve on disk.
        fs::create_directory(scratch / "sub");
        fs::create_symlink(scratch / "song.flac", scratch / "link.flac");
        // A hard link is a second name for the same file, with no target path to follow. Comparing
        // resolved paths would miss it; only the identity of the file reveals it.
        fs::create_hard_link(scratch / "song.flac", scratch / "hard.flac");
        // The standard library has no call for creating a named pipe, hence the POSIX one. A
        // failure throws, so that the pipe rows cannot run against a path that is missing.
        if (::mkfifo((scratch / "fifo").c_str(), 0600) != 0)
            throw std::runtime_error("mkfifo failed");
    }
};

} // namespace

class OutputDestinationTests : public QObject {
    Q_OBJECT

  private slots:
    void refusesWhatMustNotBeWritten_data() {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("reason"); // empty when the path may be written
        // The reason names the path the user gave, not the input it leads to: link.flac is
        // reported as link.flac. Just the last component is shown, so sub/../song.flac reads
        // song.flac.
        const QString same = "«%1» es el mismo archivo que se analiza; no se sobrescribe.";
        QTest::newRow("named pipe")
            << "fifo"
            << ""
            << "«fifo» es una tubería con nombre (FIFO), no un archivo; no se escribe en ella.";
        QTest::newRow("folder") << "folder"
                                << ""
                                << "«folder» es una carpeta.";
        QTest::newRow("character device") << "/dev/null"
                                          << ""
                                          << "«null» es un dispositivo, no un archivo; no se escribe en él.";
        QTest::newRow("the input") << "song.flac"
                                   << "" << same.arg("song.flac");
        QTest::newRow("the input through a symbolic link") << "link.flac"
                                                           << "" << same.arg("link.flac");
        QTest::newRow("the input through a hard link") << "hard.flac"
                                                       << "" << same.arg("hard.flac");
        QTest::newRow("the input through sub/..") << "sub/../song.flac"
                                                  << "" << same.arg("song.flac");
        QTest::newRow("another extension") << "poster.jpg"
                                           << ".png"
                                           << "El archivo de salida debe terminar en .png: «poster.jpg».";
        QTest::newRow("no extension") << "poster"
                                      << ".png"
                                      << "El archivo de salida debe terminar en .png: «poster».";
        // Both rules are broken here, since .flac is not .png either. Being the input must be the
        // reason reported.
        QTest::newRow("the input wins over the extension") << "song.flac"
                                                           << ".png" << same.arg("song.flac");
        QTest::newRow("a new file") << "poster.png"
                                    << ".png"
                                    << "";
        // The extension is compared without regard to case.
        QTest::newRow("the extension in capitals") << "POSTER.PNG"
                                                   << ".png"
                                                   << "";
        // Existing files are not refused for existing; this one is a regular file and not the
        // input.
        QTest::newRow("an existing regular file") << "other.png"
                                                  << ".png"
                                                  << "";
        // A missing parent folder is no reason for refusal at this point, so whoever writes the
        // file still has to deal with it.
        QTest::newRow("inside a missing folder") << "missing/poster.png"
                                                 << ".png"
                                                 << "";
    }
    void refusesWhatMustNotBeWritten() {
        QFETCH(QString, destination);
        QFETCH(QString, extension);
        QFETCH(QString, reason);
        Scene scene;
        // A leading slash marks a path outside the scene, such as /dev/null; the others are taken
        // relative to the scratch folder.
        const fs::path path = destination.startsWith('/') ? fs::path(destination.toStdString())
                                                          : scene.scratch / destination.toStdString();
        // An accepted path has no reason, and value_or turns that into the empty string the rows
        // expect.
        const auto refusal = OutputDestination::refusal(path, {scene.scratch / "song.flac"}, extension);
        QCOMPARE(refusal.value_or(QString()), reason);
    }

    // With an empty list of inputs song.flac is an ordinary existing file and is accepted, whereas
    // the pipe is refused for what it is. Both calls leave the extension out, so none is demanded.
    void withoutInputsOnlyTheKindOfPathCounts() {
        Scene scene;
        QVERIFY(!OutputDestination::refusal(scene.scratch / "song.flac", {}));
        QVERIFY(OutputDestination::refusal(scene.scratch / "fifo", {}));
    }
};

QTEST_GUILESS_MAIN(OutputDestinationTests)
#include "OutputDestinationTests.moc"
