// The floor of a launch: an empty ApplicationWindow of the desktop program's size and colour, set up as the
// program sets itself up (OpenGL scene graph, QApplication with its names, the Fusion style, a QML engine
// with the Basic controls), without menu bar, screen, services or file. It links only Qt, so what the
// program spends beyond it on `tonaro FILE` is its own. Prints the same milestones as the program with
// TONARO_STARTUP_TRACE=1 and quits once the first frame is swapped; bench/launch.sh launches it beside the
// program (LAUNCH_COMPARE_PROGRAM) and ignores the file argument it passes.
//
//   TONARO_STARTUP_TRACE=1 xvfb-run -a -s "-screen 0 1600x1000x24" build/bench/EmptyWindowLaunch

#include "Tonaro/Application/StartupTrace.h"
#include "Tonaro/Rendering/SceneGraphSetup.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QStyleFactory>

#include <atomic>

int main(int argc, char* argv[]) {
    using namespace tonaro;
    const StartupTrace trace;
    trace.mark("main entered");
    prepareOpenGLSceneGraph();

    QApplication application(argc, argv);
    QApplication::setApplicationName("Tonaro");
    QApplication::setOrganizationName("Tonaro");
    QApplication::setOrganizationDomain("tonaro.org");
    QApplication::setDesktopFileName("org.tonaro.Tonaro");
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    trace.mark("application made");

    QQmlApplicationEngine engine;
    trace.mark("qml engine made");
    engine.loadData(R"(
import QtQuick
import QtQuick.Controls.Basic

ApplicationWindow {
    width: 1240
    height: 780
    title: "Tonaro"
    color: "#05060e"
}
)");
    auto* window =
        engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects()[0]);
    if (!window)
        return 1;
    trace.mark("window main created");
    // Swapped on the render thread: marked there, once; the quit is queued to the main thread.
    std::atomic<bool> swapped = false;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &application,
        [&trace, &swapped] {
            if (swapped.exchange(true))
                return;
            trace.mark("first frame swapped");
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                      Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    window->show();
    trace.mark("main window shown");
    return application.exec();
}
