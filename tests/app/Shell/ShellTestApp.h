#pragma once

#include "../../Tonaro/Application/ScriptedShellServices.h"
#include "app/Shell/TonaroApp.h"

#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// The program's QML modules, linked statically: each test program includes this header once.
Q_IMPORT_QML_PLUGIN(Tonaro_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_Screens_SpectrogramPlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_Screens_Spectrogram_CanvasPlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_Screens_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_ShellPlugin)

namespace tonaro::testing {

// The whole application over scripted services, with its own configuration and data folders, and the
// program's dark look.
struct ShellTestApp {
    std::unique_ptr<ScriptedShellServices> shell = std::make_unique<ScriptedShellServices>();
    std::unique_ptr<AppEnvironment> environment;
    std::unique_ptr<TonaroApp> app;

    ShellTestApp() {
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((shell->folder / "config").string()));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((shell->folder / "data").string()));
        qputenv("TONARO_REDUCE_MOTION", "1");
        environment = std::make_unique<AppEnvironment>(shell->services());
        app = std::make_unique<TonaroApp>(*environment);
    }
    ~ShellTestApp() {
        app.reset();
        environment.reset();
    }

    QQuickWindow* mainWindow() const { return app->window(TonaroApp::mainWindow); }
    QQuickWindow* libraryWindow() const { return app->window(TonaroApp::libraryWindow); }
    SpectrogramViewModel& viewModel() { return environment->spectrogramViewModel(); }
    LibraryViewModel& libraryViewModel() { return environment->libraryViewModel(); }
};

} // namespace tonaro::testing
