/*
 * Checks how a window's size and maximised state are saved under a name and restored later. A
 * WindowFrameKeeper restores the stored frame when constructed, follows the window's resizes and
 * states, and writes the frame back on save. Its main rule is that a maximised window is stored
 * with the size it had before, so that it can return to it. Tests that need a stored frame must
 * save it before making the keeper.
 */
#include "Tonaro/Application/WindowFrameKeeper.h"

#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace tonaro;

// Lets WindowFrame be a column type in the data table below.
Q_DECLARE_METATYPE(tonaro::WindowFrame)

// Windows are made but never shown: the keeper reads and writes sizes and states, which need no display
// round trip.
class WindowFrameKeeperTests : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    // Made anew by init, so a keeper from an earlier test never shares it.
    std::shared_ptr<WindowFrameStore> store;

    // A window of the main window's default and minimum sizes.
    static std::unique_ptr<QWindow> makeWindow() {
        auto window = std::make_unique<QWindow>();
        window->setMinimumSize(QSize(860, 560));
        window->resize(1240, 780);
        return window;
    }

    // What a window manager's resize looks like to the window.
    static void resizeAsTheSystemDoes(QWindow& window, QSize size) {
        // Read before resizing, since the event carries both sizes.
        const QSize old = window.size();
        window.resize(size);
        QResizeEvent event(size, old);
        // Delivered at once, without the event loop, when the window already reports its new size.
        QCoreApplication::sendEvent(&window, &event);
    }

  private slots:
    // Runs before each test and each data row. The file outlives a test, so it is cleared to keep
    // stored frames from leaking into the next.
    void init() {
        auto settings =
            std::make_shared<QSettings>(folder.filePath(QStringLiteral("frames.ini")), QSettings::IniFormat);
        settings->clear();
        store = std::make_shared<WindowFrameStore>(settings);
    }

    void aWindowNeverLeftKeepsItsDefaultSize() {
        auto window = makeWindow();
        WindowFrameKeeper keeper(*window, "main", store);
        QCOMPARE(window->size(), QSize(1240, 780));
        keeper.save();
        QCOMPARE(store->frame("main"), std::optional(WindowFrame{QSize(1240, 780), false}));
    }

    void theStoredFrameIsRestoredWithinTheScreenAndTheMinimum_data() {
        // The available area leaves out panels and docks, and depends on the machine, so the
        // expected size is computed rather than written down.
        const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
        QTest::addColumn<WindowFrame>("stored");
        QTest::addColumn<QSize>("restored");
        QTest::newRow("as left") << WindowFrame{QSize(1000, 700), false} << QSize(1000, 700);
        // Both dimensions are raised to the minimum: 300 by 200 becomes 860 by 560.
        QTest::newRow("below the minimum") << WindowFrame{QSize(300, 200), false} << QSize(860, 560);
        QTest::newRow("larger than the screen") << WindowFrame{QSize(30000, 20000), false} << screen;
        // The window gets the maximised state, but its size stays the one to return to.
        QTest::newRow("maximised over its size") << WindowFrame{QSize(1000, 700), true} << QSize(1000, 700);
    }

    void theStoredFrameIsRestoredWithinTheScreenAndTheMinimum() {
        QFETCH(WindowFrame, stored);
        QFETCH(QSize, restored);
        store->save("main", stored);
        auto window = makeWindow();
        WindowFrameKeeper keeper(*window, "main", store);
        QCOMPARE(window->size(), restored);
        QCOMPARE(window->windowStates().testFlag(Qt::WindowMaximized), stored.maximized);
        QCOMPARE(keeper.normalSize(), restored);
    }

    // The resize and the state change of a maximise can reach the window in either order, and both
    // must give the same stored frame.
    void aMaximisedWindowKeepsTheSizeItHadBefore_data() {
        QTest::addColumn<bool>("resizedBeforeTheState");
        QTest::newRow("state, then resize") << false;
        QTest::newRow("resize, then state") << true;
    }

    void aMaximisedWindowKeepsTheSizeItHadBefore() {
        QFETCH(bool, resizedBeforeTheState);
        auto window = makeWindow();
        WindowFrameKeeper keeper(*window, "main", store);
        resizeAsTheSystemDoes(*window, QSize(1100, 720));
        // The normal size may settle only on a later turn of the event loop, so this waits until
        // 1100 by 720 counts before maximising.
        QTRY_COMPARE(keeper.normalSize(), QSize(1100, 720));
        if (resizedBeforeTheState)
            resizeAsTheSystemDoes(*window, QSize(1600, 1000));
        // In the row where the resize comes first, the loop does not turn between the two steps,
        // so 1600 by 1000 must not yet have replaced the normal size.
        window->setWindowStates(Qt::WindowMaximized);
        if (!resizedBeforeTheState)
            resizeAsTheSystemDoes(*window, QSize(1600, 1000));
        keeper.save();
        QCOMPARE(store->frame("main"), std::optional(WindowFrame{QSize(1100, 720), true}));

        // Back to normal: the window's sizes count again.
        window->setWindowStates(Qt::WindowNoState);
        resizeAsTheSystemDoes(*window, QSize(1100, 720));
        resizeAsTheSystemDoes(*window, QSize(900, 600));
        // Saved with no turn of the loop after the last resize, so save must itself take in the
        // current 900 by 600.
        keeper.save();
        QCOMPARE(store->frame("main"), std::optional(WindowFrame{QSize(900, 600), false}));
    }

    // The store is optional: with none, constructing and saving must leave the window as it was.
    void withoutAStoreNothingHappens() {
        auto window = makeWindow();
        WindowFrameKeeper keeper(*window, "main", nullptr);
        keeper.save();
        QCOMPARE(window->size(), QSize(1240, 780));
    }
};

// Windows and screens need a GUI application, unlike the other tests here that run without one.
QTEST_MAIN(WindowFrameKeeperTests)
#include "WindowFrameKeeperTests.moc"
