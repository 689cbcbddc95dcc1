#include "ShellTestApp.h"
#include "Tonaro/Rendering/SceneGraphSetup.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <fstream>

using namespace tonaro;
using namespace tonaro::testing;

namespace {

QList<QUrl> urlsOf(const std::vector<std::filesystem::path>& paths) {
    QList<QUrl> urls;
    for (const auto& path : paths)
        urls.append(QUrl::fromLocalFile(QString::fromStdString(path.string())));
    return urls;
}

} // namespace

// The two windows and the routing of files: files handed over before the main window appears open once it
// does; a drop of one file opens it in the main window, a folder or several items go to the library window;
// a library row comes back to the main window.
class MainWindowDropTests : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellTestApp> test;
    QQuickWindow* window = nullptr;
    QQuickItem* dropZone = nullptr;

    std::filesystem::path makeFile(const std::string& name) {
        const std::filesystem::path file = test->shell->folder / name;
        std::ofstream(file) << "x";
        return file;
    }
    std::filesystem::path makeFolder(const std::string& name) {
        const std::filesystem::path folder = test->shell->folder / name;
        std::filesystem::create_directories(folder);
        return folder;
    }
    const std::vector<ScriptedAudioAnalyzer::Call>& analyses() const { return test->shell->analyzer->calls; }

    // Sends a drag of `urls` into the middle of the main window and returns whether the window took it.
    bool dragEnters(const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        const QPointF centre(window->width() / 2.0, window->height() / 2.0);
        QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        const bool accepted = enter.isAccepted();
        QDragLeaveEvent leave;
        if (!accepted)
            QCoreApplication::sendEvent(window, &leave);
        return accepted;
    }

    // Drags `urls` over the middle of the main window (unless the drag is already there) and drops them.
    void dropOnWindow(const QList<QUrl>& urls, bool dragIsInside = false) {
        if (!dragIsInside)
            QVERIFY(dragEnters(urls));
        QMimeData data;
        data.setUrls(urls);
        QDropEvent drop(QPointF(window->width() / 2.0, window->height() / 2.0), Qt::CopyAction, &data,
                        Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        QVERIFY(drop.isAccepted());
    }

  private slots:
    void init() {
        QTest::failOnWarning(QRegularExpression(".*"));
        test = std::make_unique<ShellTestApp>();
    }

    void cleanup() {
        window = nullptr;
        dropZone = nullptr;
        test.reset();
    }

    // Started as `tonaro FILE`: the file waits for the main window, then opens there once. The window is made
    // showing that file (its first frame too), without building the drop zone.
    void filesHandedOverBeforeTheWindowOpenOnceItAppears() {
        const std::filesystem::path song = makeFile("song.flac");
        test->app->pendingFiles().add({song});
        QVERIFY(analyses().empty());
        QVERIFY(!test->mainWindow());

        QVERIFY(test->app->start());
        window = test->mainWindow();
        QVERIFY(window->findChild<QQuickItem*>("fileInfoHeader"));
        QCOMPARE(window->findChild<QQuickItem*>("analysisLayout")->opacity(), 1.0);
        QVERIFY(!window->findChild<QQuickItem*>("dropZone"));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(analyses().size(), size_t(1));
        QCOMPARE(analyses().front().file, song);
        QVERIFY(test->app->pendingFiles().waiting().empty());
        QVERIFY(!test->libraryWindow());

        // Later requests are routed at once, each on its own.
        const std::filesystem::path other = makeFile("other.flac");
        test->app->pendingFiles().add({other});
        QCOMPARE(analyses().size(), size_t(2));
        QCOMPARE(analyses().back().file, other);
    }

    // What the first frame does not show is built when first needed: the library window when asked for, the
    // analysis layout (file header, picture, controls) when the first picture exists; it then stays.
    void partsNotOnTheFirstFrameAreBuiltWhenFirstNeeded() {
        QVERIFY(test->app->start());
        window = test->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(!test->libraryWindow());
        QVERIFY(window->findChild<QQuickItem*>("analysisLayout"));
        QVERIFY(!window->findChild<QQuickItem*>("fileInfoHeader"));
        QVERIFY(!window->findChild<QQuickItem*>("canvas"));

        // An opened file builds the analysis layout at once: its name and progress show before any event.
        test->viewModel().open(makeFile("1ch-44100Hz-built.flac"));
        QTRY_VERIFY(window->findChild<QQuickItem*>("fileInfoHeader"));
        AudioFileInfo info;
        info.path = analyses().back().file;
        info.codecName = "FLAC";
        info.sampleRate = 44100.0;
        info.channelCount = 1;
        info.frameCount = 44100;
        analyses().back().run->push(info);
        QTRY_VERIFY(test->viewModel().info());
        analyses().back().run->push(SpectrogramLayout{48, 1025, 44100.0, 1.0});
        QTRY_VERIFY(window->findChild<QQuickItem*>("analysisLayout")->isVisible());
        for (const char* name : {"fileInfoHeader", "canvas", "controlsBar"})
            QVERIFY2(window->findChild<QQuickItem*>(name), name);
        // The verdict card waits for a verdict.
        QVERIFY(!window->findChild<QQuickItem*>("verdictCard"));

        // Opening another file keeps the layout that was built.
        QQuickItem* header = window->findChild<QQuickItem*>("fileInfoHeader");
        test->viewModel().open(makeFile("1ch-44100Hz-next.flac"));
        QCOMPARE(window->findChild<QQuickItem*>("fileInfoHeader"), header);
        QVERIFY(!test->libraryWindow());
        test->app->openWindow(TonaroApp::libraryWindow);
        QVERIFY(test->libraryWindow());
    }

    void windowsHaveTheirTitlesAndSizes() {
        QVERIFY(test->app->start());
        window = test->mainWindow();
        QCOMPARE(window->title(), QString("Tonaro"));
        QCOMPARE(window->size(), QSize(1240, 780));
        QCOMPARE(window->minimumSize(), QSize(860, 560));
        test->app->openWindow("library");
        QQuickWindow* library = test->libraryWindow();
        QVERIFY(library);
        QCOMPARE(library->title(), QString("Biblioteca"));
        QCOMPARE(library->size(), QSize(1180, 760));
        // Asking again brings the same window forward.
        test->app->openWindow("library");
        QCOMPARE(test->libraryWindow(), library);
    }

    // A window opens again with the size it was closed with, in a later run of the application too.
    void windowsReopenAsTheyWereLeft() {
        QVERIFY(test->app->start());
        window = test->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The window hears of its new size from the display; it is closed as soon as it has.
        QSignalSpy resized(window, &QWindow::widthChanged);
        window->resize(1000, 700);
        QVERIFY(resized.wait());
        window->close();
        QTRY_VERIFY(!window->isVisible());
        window = nullptr;

        test->app = std::make_unique<TonaroApp>(*test->environment);
        QVERIFY(test->app->start());
        window = test->mainWindow();
        QCOMPARE(window->size(), QSize(1000, 700));
        // The library was never left: it opens at its default size.
        test->app->openWindow("library");
        QCOMPARE(test->libraryWindow()->size(), QSize(1180, 760));
    }

    // A window left maximised opens maximised, and opening a file in a maximised window keeps it so.
    void maximisedWindowsStayMaximised() {
        test->environment->services().windowFrames->save("main", {QSize(1000, 700), true});
        QVERIFY(test->app->start());
        window = test->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(window->windowStates().testFlag(Qt::WindowMaximized));
        test->app->openFileFromLibrary(QString::fromStdString((test->shell->folder / "song.flac").string()));
        QVERIFY(window->windowStates().testFlag(Qt::WindowMaximized));
        window->setWindowStates(Qt::WindowNoState);
        test->app->openWindow("main");
        QVERIFY(!window->windowStates().testFlag(Qt::WindowMaximized));
    }

    void theDropZoneTakesOneLocalFileAndOpensItHere() {
        QVERIFY(test->app->start());
        window = test->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        dropZone = window->findChild<QQuickItem*>("dropZone");
        QVERIFY(dropZone);
        QVERIFY(dropZone->isVisible());
        QVERIFY(!dragEnters({QUrl("https://example.org/a.wav")}));

        const std::filesystem::path song = makeFile("1ch-44100Hz-song.wav");
        const QList<QUrl> urls = urlsOf({song});
        QVERIFY(dragEnters(urls));
        QVERIFY(dropZone->property("isTargeted").toBool());
        dropOnWindow(urls, true);
        QTRY_VERIFY(!dropZone->property("isTargeted").toBool());
        QCOMPARE(analyses().size(), size_t(1));
        QCOMPARE(analyses().back().file, song);
        QVERIFY(!test->libraryWindow());
    }

    void dropsOfAFolderOrSeveralItemsGoToTheLibrary_data() {
        QTest::addColumn<QStringList>("names");
        QTest::newRow("one folder") << QStringList{"album/"};
        QTest::newRow("two files") << QStringList{"b.flac", "a.flac"};
        QTest::newRow("a file and a folder") << QStringList{"a.flac", "album/"};
    }

    void dropsOfAFolderOrSeveralItemsGoToTheLibrary() {
        QFETCH(QStringList, names);
        QVERIFY(test->app->start());
        window = test->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        dropZone = window->findChild<QQuickItem*>("dropZone");
        std::vector<std::filesystem::path> items;
        for (const QString& name : names)
            items.push_back(name.endsWith('/') ? makeFolder(name.chopped(1).toStdString())
                                               : makeFile(name.toStdString()));
        dropOnWindow(urlsOf(items));
        QVERIFY(test->libraryWindow());
        QVERIFY(test->libraryWindow()->isVisible());
        QCOMPARE(test->libraryViewModel().roots(), items);
        // The main window keeps what it shows.
        QVERIFY(analyses().empty());
    }

    void routingNothingDoesNothing() {
        QVERIFY(test->app->start());
        QVERIFY(!test->app->route({}));
        QVERIFY(!test->app->routeURLs({QUrl("https://example.org/a.flac")}));
        QVERIFY(!test->libraryWindow());
    }

    void aLibraryRowOpensInTheMainWindowEvenWhenItWasClosed() {
        QVERIFY(test->app->start());
        window = test->mainWindow();
        test->app->openWindow("library");
        window->close();
        QVERIFY(!window->isVisible());
        const std::filesystem::path song = makeFile("row.flac");
        test->app->openFileFromLibrary(QString::fromStdString(song.string()));
        QVERIFY(window->isVisible());
        QCOMPARE(test->mainWindow(), window);
        QCOMPARE(analyses().back().file, song);
    }
};

int main(int argc, char* argv[]) {
    // The same scene-graph backend as the program.
    prepareOpenGLSceneGraph();
    QApplication application(argc, argv);
    TonaroApp::applyDarkLook();
    MainWindowDropTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "MainWindowDropTests.moc"
