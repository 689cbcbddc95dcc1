#include "ShellTestApp.h"
#include "Tonaro/Rendering/SceneGraphSetup.h"
#include "Tonaro/Services/SettingsPreferencesStore.h"
#include "app/Theme/AnimationPreference.h"

#include <QApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTest>
#include <QWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <atomic>
#include <fstream>
#include <memory>

using namespace tonaro;
using namespace tonaro::testing;

namespace {

constexpr auto takeFocusArgument = "--take-focus";

// Run as a second program: a window of its own takes the keyboard focus, so the program under test stops
// being the active application, until the test ends this process.
int takeFocus(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    QWindow window;
    window.resize(200, 200);
    window.show();
    window.requestActivate();

    return application.exec();
}

// The frames some windows swap while it lives (counted on the render thread).
class FrameCounter {
  public:
    explicit FrameCounter(const QList<QQuickWindow*>& windows) {
        for (QQuickWindow* window : windows)
            connections_.append(QObject::connect(window, &QQuickWindow::frameSwapped, [this] { ++frames_; }));
    }
    ~FrameCounter() {
        for (const QMetaObject::Connection& connection : connections_)
            QObject::disconnect(connection);
    }
    int frames() const { return frames_; }

  private:
    std::atomic<int> frames_{0};
    QList<QMetaObject::Connection> connections_;
};

int framesDuring(const QList<QQuickWindow*>& windows, int milliseconds) {
    FrameCounter counter(windows);
    QTest::qWait(milliseconds);
    return counter.frames();
}

// The windows fall still once what the last change started has ended (a spring or a fade lasts about a
// second), and stay still: a whole second without a frame comes, and the next one and a half too. A clock
// that ticks every sixth of a second never lets the first second pass.
void expectStill(const QList<QQuickWindow*>& windows) {
    QVERIFY(QTest::qWaitFor([&] { return framesDuring(windows, 1000) == 0; }, 10000));
    QCOMPARE(framesDuring(windows, 1500), 0);
}

// The engine's motion singletons: the idle watch, the user's switch, the shared clock and the theme.
struct Motion {
    std::unique_ptr<QObject> holder;
    QObject* activity = nullptr;
    QObject* preference = nullptr;
    QObject* clock = nullptr;
    QObject* theme = nullptr;

    explicit Motion(QQmlEngine& engine) {
        QQmlComponent probe(&engine);
        probe.setData("import QtQuick\nimport Tonaro.Theme\nimport Tonaro.Components\n"
                      "QtObject { property var a: MotionActivity; property var p: AnimationPreference;"
                      " property var c: MotionClock; property var t: Theme }",
                      QUrl("qrc:/IdleMotionTests/Probe.qml"));
        holder.reset(probe.create());
        if (!holder) {
            qWarning().noquote() << probe.errorString();
            return;
        }
        activity = holder->property("a").value<QObject*>();
        preference = holder->property("p").value<QObject*>();
        clock = holder->property("c").value<QObject*>();
        theme = holder->property("t").value<QObject*>();
    }
    bool valid() const { return activity && preference && clock && theme; }
    bool awake() const { return activity->property("awake").toBool(); }
    bool ticking() const { return clock->property("running").toBool(); }
    bool animationsOn() const { return preference->property("enabled").toBool(); }
    bool reduced() const { return theme->property("reduceMotion").toBool(); }
};

QObject* animationsEntry(QQuickWindow* window) {
    return window->findChild<QObject*>("animationsMenuItem");
}

} // namespace

// The idle movements sleep: with nothing happening, after the quiet delay neither window draws a frame; a
// minimised window, or the program in the background, stops them at once; the "Animaciones" entry stops
// every movement and is remembered by the next launch.
class IdleMotionTests : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellTestApp> test;
    QQuickWindow* window = nullptr;
    std::unique_ptr<Motion> motion;

    std::filesystem::path makeFile(const std::filesystem::path& relative) {
        const std::filesystem::path file = test->shell->folder / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "x";
        return file;
    }

    void startWithMotion() {
        // The shell's tests run under reduced motion; these are about motion.
        qputenv("TONARO_REDUCE_MOTION", "0");
        QVERIFY(test->app->start());
        window = test->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        motion = std::make_unique<Motion>(test->app->engine());
        QVERIFY(motion->valid());
    }

    // A finished analysis in the main window and a finished folder in the library window.
    void openBothWindows() {
        test->shell->openStreaming(test->viewModel(), makeFile("song.flac"));
        test->shell->finish(test->viewModel());
        test->libraryViewModel().analyze({makeFile("album/notes.txt").parent_path()});
        test->app->openWindow(TonaroApp::libraryWindow);
        QVERIFY(QTest::qWaitForWindowExposed(test->libraryWindow()));
        // The end of a folder's analysis is told in a notice that leaves by itself; after it nothing changes.
        QTRY_VERIFY(test->libraryViewModel().phase() == LibraryViewModel::Phase::finished);
        QTRY_VERIFY(test->libraryViewModel().hasNotice());
        QTRY_VERIFY_WITH_TIMEOUT(!test->libraryViewModel().hasNotice(), 20000);
    }

    // Input to the main window: the movements wake and the windows draw.
    void touch() {
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::mouseMove(window, QPoint(window->width() / 2, window->height() / 2));
        QTest::mouseMove(window, QPoint(window->width() / 2 + 3, window->height() / 2 + 3));
        QTRY_VERIFY(motion->awake());
    }

    // Triggers the "Animaciones" entry of a window's "Visualización" menu from the keyboard.
    void toggleAnimationsFromTheMenu(QQuickWindow* target) {
        target->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(target));
        QObject* view = target->findChild<QObject*>("viewMenu");
        QVERIFY(view);
        QTest::keyClick(target, Qt::Key_V, Qt::AltModifier);
        QTRY_VERIFY(view->property("opened").toBool());
        // Down to the last entry, the switch (the arrows skip disabled entries and stop at the end).
        for (int step = 0; step < view->property("count").toInt(); ++step)
            QTest::keyClick(target, Qt::Key_Down);
        QQuickItem* current = nullptr;
        QMetaObject::invokeMethod(view, "itemAt", Q_RETURN_ARG(QQuickItem*, current),
                                  Q_ARG(int, view->property("currentIndex").toInt()));
        QCOMPARE(current, animationsEntry(target));
        QTest::keyClick(target, Qt::Key_Space);
        QTRY_VERIFY(!view->property("opened").toBool());
    }

  private slots:
    void init() {
        QTest::failOnWarning(QRegularExpression(".*"));
        test = std::make_unique<ShellTestApp>();
    }

    void cleanup() {
        motion.reset();
        window = nullptr;
        test.reset();
        qputenv("TONARO_REDUCE_MOTION", "1");
    }

    void idleWindowsDrawNoFramesAfterTheQuietDelay() {
        startWithMotion();
        openBothWindows();
        const QList<QQuickWindow*> windows{window, test->libraryWindow()};
        motion->activity->setProperty("quietMilliseconds", 1500);
        touch();
        QVERIFY(motion->ticking());
        // Awake, the background moves: frames come (so the count below can tell).
        QVERIFY(framesDuring(windows, 600) > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!motion->awake(), 10000);
        QVERIFY(!motion->ticking());
        expectStill(windows);

        // A change the program reports (here a file that opens) wakes them as input does.
        test->viewModel().open(makeFile("other.flac"));
        QTRY_VERIFY(motion->awake());
    }

    void minimisedOrBackgroundWindowsDrawNoFrames() {
        startWithMotion();
        openBothWindows();
        test->libraryWindow()->hide();
        const QList<QQuickWindow*> windows{window};
        // The quiet delay does not end within this test: only the window's state stops the movements.
        QCOMPARE(motion->activity->property("quietMilliseconds").toInt(), 8000);
        touch();
        QVERIFY(framesDuring(windows, 600) > 0);

        window->showMinimized();
        QTRY_VERIFY(!motion->awake());
        QVERIFY(!motion->ticking());
        expectStill(windows);

        window->showNormal();
        touch();
        QVERIFY(framesDuring(windows, 600) > 0);

        // Another program takes the focus.
        QProcess other;
        other.start(QCoreApplication::applicationFilePath(), {takeFocusArgument});
        QVERIFY(other.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::applicationState() != Qt::ApplicationActive, 10000);
        QTRY_VERIFY(!motion->awake());
        QVERIFY(!motion->ticking());
        expectStill(windows);
        other.kill();
        other.waitForFinished();
    }

    void animationsEntryStopsEveryMovementAndIsRemembered() {
        startWithMotion();
        test->app->openWindow(TonaroApp::libraryWindow);
        QQuickWindow* library = test->libraryWindow();
        QVERIFY(QTest::qWaitForWindowExposed(library));
        QObject* entry = animationsEntry(window);
        QVERIFY(entry);
        QCOMPARE(entry->property("text").toString(), QString("Animaciones"));
        QVERIFY(entry->property("checkable").toBool());
        QVERIFY(entry->property("checked").toBool());
        QVERIFY(motion->animationsOn());
        touch();

        toggleAnimationsFromTheMenu(window);
        QVERIFY(!motion->animationsOn());
        QVERIFY(motion->reduced());
        QVERIFY(!motion->ticking());
        // Input no longer moves anything.
        touch();
        QVERIFY(!motion->ticking());
        QVERIFY(!entry->property("checked").toBool());
        QVERIFY(!animationsEntry(library)->property("checked").toBool());
        QCOMPARE(SettingsPreferencesStore::standardSettings()->value(AnimationPreference::key).toBool(),
                 false);

        // The next launch starts with the switch off; the library's entry turns it back on.
        motion.reset();
        test->app = std::make_unique<TonaroApp>(*test->environment);
        startWithMotion();
        QVERIFY(!motion->animationsOn());
        QVERIFY(!animationsEntry(window)->property("checked").toBool());
        test->app->openWindow(TonaroApp::libraryWindow);
        library = test->libraryWindow();
        QVERIFY(QTest::qWaitForWindowExposed(library));
        toggleAnimationsFromTheMenu(library);
        QVERIFY(motion->animationsOn());
        QVERIFY(!motion->reduced());
        QVERIFY(animationsEntry(window)->property("checked").toBool());
        QVERIFY(animationsEntry(library)->property("checked").toBool());
        QCOMPARE(SettingsPreferencesStore::standardSettings()->value(AnimationPreference::key).toBool(),
                 true);
        touch();
    }
};

int main(int argc, char* argv[]) {
    if (argc > 1 && qstrcmp(argv[1], takeFocusArgument) == 0)
        return takeFocus(argc, argv);
    // The same scene-graph backend and look as the program.
    prepareOpenGLSceneGraph();
    QApplication application(argc, argv);
    TonaroApp::applyDarkLook();
    IdleMotionTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "IdleMotionTests.moc"
