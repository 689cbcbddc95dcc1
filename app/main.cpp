#include "Tonaro/Application/AppEnvironment.h"
#include "Tonaro/Application/SingleInstance.h"
#include "app/Shell/TonaroApp.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSurfaceFormat>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <filesystem>
#include <vector>

Q_IMPORT_QML_PLUGIN(Tonaro_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_Screens_SpectrogramPlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_Screens_Spectrogram_CanvasPlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_Screens_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_ShellPlugin)

namespace {

// Command-line items as absolute paths; "file://" URIs (a desktop file's %U) count as their paths.
std::vector<std::filesystem::path> absolutePaths(const QStringList& arguments) {
    std::vector<std::filesystem::path> paths;
    for (const QString& argument : arguments) {
        const QUrl url(argument);
        const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
        if (!path.isEmpty())
            paths.push_back(std::filesystem::absolute(path.toStdString()).lexically_normal());
    }
    return paths;
}

} // namespace

// Puts the parts together: one running instance per user, the environment with the view models, the windows.
int main(int argc, char* argv[]) {
    using namespace tonaro;
    // The spectrogram view draws with OpenGL 3.3 core inside the scene graph: fix both before anything is
    // shown.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setAlphaBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);

    // QApplication rather than QGuiApplication: the file dialogs are widgets.
    QApplication application(argc, argv);
    QApplication::setApplicationName("Tonaro");
    QApplication::setOrganizationName("Tonaro");
    QApplication::setOrganizationDomain("tonaro.org");
    QApplication::setDesktopFileName("org.tonaro.Tonaro");

    QCommandLineParser parser;
    parser.setApplicationDescription("Inspector de calidad de audio");
    parser.addHelpOption();
    parser.addPositionalArgument("archivo", "Archivos o carpetas que se abren al empezar.", "[archivo…]");
    const QCommandLineOption galleryOption("gallery", "Muestra la galería de componentes visuales.");
    parser.addOption(galleryOption);
    parser.process(application);
    if (parser.isSet(galleryOption)) {
        QQmlApplicationEngine gallery;
        gallery.addImportPath(QStringLiteral("qrc:/"));
        gallery.load(QUrl(QStringLiteral("qrc:/Tonaro/Components/GalleryWindow.qml")));
        return gallery.rootObjects().isEmpty() ? 1 : application.exec();
    }

    const std::vector<std::filesystem::path> files = absolutePaths(parser.positionalArguments());
    SingleInstance instance(SingleInstance::standardSocketPath());
    switch (instance.start(files)) {
    case SingleInstance::Outcome::handedOver:
        return 0;
    case SingleInstance::Outcome::refused:
        std::fputs("Tonaro ya está abierto y no aceptó los archivos (¿existen todos?).\n", stderr);
        return 1;
    case SingleInstance::Outcome::primary:
    case SingleInstance::Outcome::unavailable:
        break;
    }

    TonaroApp::applyDarkLook();
    AppEnvironment environment;
    TonaroApp app(environment);
    QObject::connect(&instance, &SingleInstance::filesReceived, &app, [&app](const QStringList& received) {
        if (received.isEmpty())
            return app.openWindow(TonaroApp::mainWindow);
        std::vector<std::filesystem::path> paths;
        for (const QString& path : received)
            paths.emplace_back(path.toStdString());
        app.delegate().openURLs(paths);
    });
    // The files of the command line wait in the delegate until the main window has appeared.
    app.delegate().openURLs(files);
    if (!app.start())
        return 1;
    return application.exec();
}
