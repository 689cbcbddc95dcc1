/*
 * These tests run the whole program over scripted services, drive its main window with synthetic
 * keys and mouse events, and compare the QML items with the playback controller's state. One sound
 * server lasts for the whole run, while a fresh application and window are built before each test
 * and torn down after it. The tests first load the same ten-second tone, so the times they expect
 * follow from fractions of ten seconds. Actions reach the controller through the window's own
 * shortcuts and pointer handling, and results that may arrive later are polled with the QTRY
 * macros, which keep the event loop turning.
 */
#include "ShellTestApp.h"

#include "TonaroPlayback/PulseServer.h"
#include "TonaroPlayback/SignalProbe.h"

#include "Tonaro/Rendering/SceneGraphSetup.h"

#include <QApplication>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <numbers>

using namespace tonaro;
using namespace tonaro::testing;

namespace {

// The texts and enabled states of a menu's entries, in order; separators read "—".
QStringList entries(QObject* menu) {
    QStringList texts;
    const int count = menu->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem* item = nullptr;
        // The menu is a QML object, so itemAt is called by name through the meta-object; item
        // stays null if the call yields nothing.
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
        if (!item)
            continue;
        const QString text = item->property("text").toString();
        // A separator is told by its empty text together with its class name; contains is used
        // because QML may add a suffix to the class names of its types. An entry that merely lacks
        // a text still shows up as an empty string, so it would fail the comparison.
        if (text.isEmpty() && QByteArray(item->metaObject()->className()).contains("Separator"))
            texts.append("—");
        else
            texts.append(text + (item->isEnabled() ? "" : " (desactivado)"));
    }
    return texts;
}

// The item named `name` among the visual descendants of `root` (the screen builds its layout in loaders).
QQuickItem* findItem(QQuickItem* root, const QString& name) {
    // The search is depth first and tests the root before its children, so the first match wins
    // when a name occurs twice. A null root simply finds nothing, and callers must check for null.
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

// Listening in the main window, with a PulseAudio server of the test's own: the menu "Reproducción" and its
// shortcuts, the playback bar's controls, and the playhead line on the picture moving with what plays.
class PlaybackWindowTests : public QObject {
    Q_OBJECT

    std::unique_ptr<PulseServer> server;
    // Declared after the server, so it is destroyed first: the application goes before the sound
    // server it plays to.
    std::unique_ptr<ShellTestApp> test;
    // Borrowed from the application in test; valid only between init and cleanup.
    QQuickWindow* window = nullptr;

    PlaybackController* playback() { return window->property("playback").value<PlaybackController*>(); }
    // Searches all descendants of the menu bar by title, mnemonic ampersand included, so a changed
    // title makes this return null.
    QObject* playbackMenu() {
        QObject* bar = window->property("menuBar").value<QObject*>();
        for (QObject* child : bar->findChildren<QObject*>()) {
            if (child->property("title").toString() == QStringLiteral("&Reproducción"))
                return child;
        }
        return nullptr;
    }
    // Shortcuts reach only an active window, so activation is requested and awaited before each
    // key. A failed check returns from this helper alone, without sending the key.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, key, modifiers);
    }
    // A real ten-second 1 kHz file where the scripted analysis says the file is.
    void openTone() {
        const auto path = test->shell->folder / "tone.wav";
        // 441000 frames at 44100 per second make exactly 10 s. The channel argument is ignored, so
        // both channels carry the same sine with a peak of 0.3.
        writeFloatWave(path, 44100, 2, 441000, [](int64_t frame, int) {
            return static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 1000.0 * static_cast<double>(frame) / 44100.0));
        });
        test->shell->openStreaming(test->viewModel(), path);
        test->shell->finish(test->viewModel());
        // Playback becomes possible some time after the analysis has finished, so tests may press
        // Space only once this holds.
        QTRY_VERIFY(playback()->canPlay());
    }

  private slots:
    // Started once, before init builds the first application, so that every test finds it running.
    void initTestCase() { server = std::make_unique<PulseServer>(); }

    void init() {
        // Any warning, a QML binding error for instance, fails the test. Qt Test forgets the
        // pattern after each test function, hence the call in init.
        QTest::failOnWarning(QRegularExpression(".*"));
        test = std::make_unique<ShellTestApp>();
        QVERIFY(test->app->start());
        window = test->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(playback());
    }

    void cleanup() {
        // Cleared before the application goes, so no pointer to its window is left behind.
        window = nullptr;
        test.reset();
    }

    void theMenuListsTheCommandsAndFollowsWhatIsPossible() {
        QObject* menu = playbackMenu();
        QVERIFY(menu);
        QCOMPARE(entries(menu), (QStringList{"Reproducir (desactivado)", "Ir al inicio (desactivado)", "—",
                                             "Repetir (desactivado)", "Quitar bucle (desactivado)",
                                             "Solo la banda visible (desactivado)", "—", "Subir volumen",
                                             "Bajar volumen"}));
        press(Qt::Key_Space);
        // Nothing to play without a file.
        QVERIFY(!playback()->isPlaying());
        openTone();
        QCOMPARE(entries(menu), (QStringList{"Reproducir", "Ir al inicio", "—", "Repetir (desactivado)",
                                             "Quitar bucle (desactivado)", "Solo la banda visible (desactivado)",
                                             "—", "Subir volumen", "Bajar volumen"}));

        // Volume: Ctrl+↓ and Ctrl+↑ step it by a tenth.
        const double volume = playback()->volume();
        // The steps are measured from whatever volume the program starts with: from 0.8, down must
        // give 0.7 and up 0.8 again.
        press(Qt::Key_Down, Qt::ControlModifier);
        QTRY_COMPARE(playback()->volume(), volume - 0.1);
        press(Qt::Key_Up, Qt::ControlModifier);
        QTRY_COMPARE(playback()->volume(), volume);
        // "Solo la banda visible" once the frequency axis is zoomed (Z), its band in the bar.
        press(Qt::Key_A);
        // With the whole frequency axis in view there is no band to limit to, so A must change
        // nothing.
        QVERIFY(!playback()->bandOnly());
        press(Qt::Key_Z);
        // A has an effect only once the zoom has made a band available, so the second press waits
        // for it.
        QTRY_VERIFY(playback()->canLimitBand());
        press(Qt::Key_A);
        QVERIFY(playback()->bandOnly());
        QVERIFY(playback()->bandText().startsWith(QStringLiteral("Banda ")));
        auto* bandText = findItem(window->contentItem(), QString::fromLatin1("bandText"));
        QVERIFY(bandText);
        QCOMPARE(bandText->property("text").toString(), playback()->bandText());
        // The library window has no such menu.
        test->app->openWindow(TonaroApp::libraryWindow);
        QObject* libraryBar = test->libraryWindow()->property("menuBar").value<QObject*>();
        // Only the number of menus is checked, so adding any menu to the library window means
        // changing it here.
        QCOMPARE(libraryBar->property("count").toInt(), 3);
    }

    void spaceMovesThePlayheadOverThePictureAndHomeBringsItBack() {
        openTone();
        auto* line = findItem(window->contentItem(), QString::fromLatin1("playheadLine"));
        auto* overlay = findItem(window->contentItem(), QString::fromLatin1("playheadOverlay"));
        QVERIFY(line && overlay);
        press(Qt::Key_Space);
        QTRY_VERIFY(playback()->isPlaying());
        // Position is in seconds. The longer limit leaves room for a slow start of the audio
        // stream.
        QTRY_VERIFY_WITH_TIMEOUT(playback()->position() > 0.5, 10000);
        QVERIFY(line->isVisible());
        // playheadX is a fraction of the picture's width: 0.25 on an 800 pixel overlay puts the
        // line's centre at 200. Both sides are read without running events in between, and two
        // pixels are allowed for movement and rounding.
        const double expected = playback()->playheadX() * overlay->width();
        QVERIFY(std::abs(line->x() + line->width() / 2 - expected) < 2.0);
        auto* time = findItem(window->contentItem(), QString::fromLatin1("playbackTime"));
        QVERIFY(time);
        QVERIFY(time->property("text").toString().endsWith(QStringLiteral(" / 0:10.0")));
        press(Qt::Key_Space);
        QTRY_VERIFY(!playback()->isPlaying());
        const double pausedAt = playback()->position();
        QVERIFY(pausedAt > 0.5);
        // Waiting with the event loop running lets a late position update show itself; a paused
        // playhead must not creep.
        QTest::qWait(300);
        QCOMPARE(playback()->position(), pausedAt);
        press(Qt::Key_Home);
        // The position must be zero as soon as the key is handled, while the line on the picture
        // may follow later.
        QCOMPARE(playback()->position(), 0.0);
        QTRY_VERIFY(std::abs(line->x() + line->width() / 2) < 2.0);
        QVERIFY(playback()->notice().isEmpty());
    }

    void aDragAlongTheTimeAxisChoosesTheLoopAndAClickMovesThePlayhead() {
        openTone();
        auto* axis = findItem(window->contentItem(), QString::fromLatin1("timeAxisPointer"));
        QVERIFY(axis);
        // QTest wants window coordinates, so points on the axis are mapped to the scene first. The
        // axis spans the whole 10 s, so 0.2 and 0.4 of its width are 2.0 s and 4.0 s.
        const QPointF from = axis->mapToScene(QPointF(axis->width() * 0.2, axis->height() / 2));
        const QPointF to = axis->mapToScene(QPointF(axis->width() * 0.4, axis->height() / 2));
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from.toPoint());
        // The stop halfway gives the handler a real movement to recognise as a drag before the end
        // point arrives.
        QTest::mouseMove(window, ((from + to) / 2).toPoint());
        QTest::mouseMove(window, to.toPoint());
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to.toPoint());
        QTRY_VERIFY(playback()->hasLoop());
        // Choosing a loop also switches repeat on, without a key press.
        QVERIFY(playback()->repeat());
        QCOMPARE(playback()->loopText(), QStringLiteral("Bucle 0:02.0 – 0:04.0"));
        press(Qt::Key_R);
        QVERIFY(!playback()->repeat());
        press(Qt::Key_R, Qt::ShiftModifier);
        QVERIFY(!playback()->hasLoop());
        // A press and release on one spot must seek instead of making a loop: 0.75 of 10 s is 7.5
        // s.
        const QPointF click = axis->mapToScene(QPointF(axis->width() * 0.75, axis->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, click.toPoint());
        QTRY_COMPARE(playback()->position(), 7.5);
    }

    // Zoomed in on the first seconds, the view turns the page when the playhead leaves it, and comes to rest
    // with the playhead inside.
    void theViewFollowsThePlayheadOutOfAZoomedView() {
        openTone();
        auto& viewport = test->viewModel().viewportController();
        viewport.zoom(5, 0.0, 0.5, false);
        QVERIFY(viewport.viewport().timeStart < 0.01 && viewport.viewport().timeEnd < 0.3);
        // The viewport counts in fractions of the file and seekTo in seconds, hence the factor 10.
        // With timeEnd at 0.2 the playhead starts at 1.8 s, just 0.2 s before the edge.
        playback()->seekTo(viewport.viewport().timeEnd * 10.0 - 0.2);
        press(Qt::Key_Space);
        QTRY_VERIFY(playback()->isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(viewport.viewport().timeStart > 0.1, 10000);
        // Polled because the view may still be settling; a value outside 0 to 1 means the playhead
        // is out of sight.
        QTRY_VERIFY(playback()->playheadX() >= 0.0 && playback()->playheadX() <= 1.0);
        playback()->pause();
    }

    // Closing the window silences it at once (the program may live on in the library window).
    void closingTheWindowStopsWhatPlays() {
        openTone();
        press(Qt::Key_Space);
        QTRY_VERIFY(playback()->isPlaying());
        const bool quits = QGuiApplication::quitOnLastWindowClosed();
        // Otherwise closing the only window would ask the application to quit while the test still
        // needs its event loop.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        window->close();
        QTRY_VERIFY(!playback()->isPlaying());
        const double stoppedAt = playback()->position();
        QTest::qWait(300);
        QCOMPARE(playback()->position(), stoppedAt);
        QGuiApplication::setQuitOnLastWindowClosed(quits);
    }

    void theBarsControlsAreNamedAndReachableByKeyboard() {
        openTone();
        for (const char* name : {"playButton", "repeatButton", "bandOnlyButton", "volumeSlider"}) {
            auto* control = findItem(window->contentItem(), QString::fromLatin1(name));
            QVERIFY2(control, name);
            // The bitwise test binds tighter than the or: a strong focus policy (11) contains the
            // Tab bit (1), a click-only policy (2) does not.
            QVERIFY2(control->activeFocusOnTab() || control->property("focusPolicy").toInt() & Qt::TabFocus, name);
            // Accessible.name is an attached property, which QObject::property cannot reach;
            // QQmlProperty resolves it through the item's QML context.
            QVERIFY2(!QQmlProperty(control, "Accessible.name", qmlContext(control)).read().toString().isEmpty(), name);
        }
    }
};

int main(int argc, char** argv) {
    prepareOpenGLSceneGraph();
    QApplication application(argc, argv);
    TonaroApp::applyDarkLook();
    // Declared after the application, so the fixture and its sound server are destroyed while the
    // application still exists.
    PlaybackWindowTests tests;
    return QTest::qExec(&tests, argc, argv);
}
#include "PlaybackWindowTests.moc"
