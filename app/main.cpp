#include "Tonaro/Application/AllocatorPolicy.h"
#include "Tonaro/Application/AppEnvironment.h"
#include "Tonaro/Application/SingleInstance.h"
#include "Tonaro/Application/StartupTrace.h"
#include "Tonaro/Rendering/SceneGraphSetup.h"
#include "app/Shell/PortalFileChooser.h"
#include "app/Shell/QtTranslations.h"
#include "app/Shell/TonaroApp.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QQmlApplicationEngine>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

Q_IMPORT_QML_PLUGIN(Tonaro_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_Screens_SpectrogramPlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_Screens_Spectrogram_CanvasPlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_Screens_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_ShellPlugin)

namespace {

// One command-line item as an absolute path, from its raw bytes so that a file name that is not valid UTF-8
// still names its file; a "file://" URI (a desktop file's %U) counts as its percent-decoded path.
std::filesystem::path absolutePath(const QByteArray& argument) {
    QByteArray path = argument;
    if (argument.startsWith("file://")) {
        const qsizetype start = argument.indexOf('/', 7);
        if (start >= 0)
            path = QByteArray::fromPercentEncoding(argument.mid(start));
    }
    return std::filesystem::absolute(std::filesystem::path(path.toStdString())).lexically_normal();
}

// The positional items of the command line, taken from argv itself (the parser's copies are decoded text).
std::vector<std::filesystem::path> absolutePaths(int argc, char* argv[]) {
    std::vector<std::filesystem::path> paths;
    bool optionsEnded = false;
    for (int index = 1; index < argc; ++index) {
        const QByteArray argument(argv[index]);
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument.isEmpty() || (!optionsEnded && argument.startsWith('-')))
            continue;
        paths.push_back(absolutePath(argument));
    }
    return paths;
}

} // namespace

// Puts the parts together: one running instance per user, the environment with the view models, the windows.
int main(int argc, char* argv[]) {
    using namespace tonaro;
    const StartupTrace trace;
    trace.mark("main entered");
    // Large blocks mapped on their own from the first allocation on.
    AllocatorPolicy::apply();
    // The spectrogram view draws with OpenGL 3.3 core inside the scene graph: fix it before anything is
    // shown.
    prepareOpenGLSceneGraph();
    // The desktop's own file chooser where a portal offers one: decided before Qt picks its platform theme.
    const bool portalTheme = PortalFileChooser::preferPortalTheme();

    // QApplication rather than QGuiApplication: the file dialogs are widgets.
    QApplication application(argc, argv);
    // The theme is loaded: programs started from here (a file browser) choose their own.
    if (portalTheme)
        qunsetenv(PortalFileChooser::themeVariable);
    QApplication::setApplicationName("Tonaro");
    QApplication::setOrganizationName("Tonaro");
    QApplication::setOrganizationDomain("tonaro.org");
    QApplication::setDesktopFileName("org.tonaro.Tonaro");
    // Qt's own texts (dialogs, standard buttons, the command line's help) in Spanish, like the program's.
    const QtTranslations qtTranslations(application);
    trace.mark("application made");

    QCommandLineParser parser;
    parser.setApplicationDescription("Inspector de calidad de audio");
    // A help option of our own: Qt's describes itself (and --help-all the toolkit's options) in English,
    // with no Spanish in Qt's catalogues.
    const QCommandLineOption helpOption({"h", "help"}, "Muestra esta ayuda.");
    parser.addOption(helpOption);
    parser.addPositionalArgument("archivo", "Archivos o carpetas que se abren al empezar.", "[archivo…]");
    const QCommandLineOption compareOption(
        "compare", "Compara dos archivos de audio: A y B, los dos archivos que siguen a la opción.");
    parser.addOption(compareOption);
    const QCommandLineOption galleryOption("gallery", "Muestra la galería de componentes visuales.");
    parser.addOption(galleryOption);
    parser.process(application);
    if (parser.isSet(helpOption))
        parser.showHelp(0);
    if (parser.isSet(galleryOption)) {
        QQmlApplicationEngine gallery;
        gallery.addImportPath(QStringLiteral("qrc:/"));
        gallery.load(QUrl(QStringLiteral("qrc:/Tonaro/Components/GalleryWindow.qml")));
        return gallery.rootObjects().isEmpty() ? 1 : application.exec();
    }

    std::vector<std::filesystem::path> files = absolutePaths(argc, argv);
    // --compare A B: the two files are compared in the spectrogram window instead of opened.
    std::optional<std::pair<std::filesystem::path, std::filesystem::path>> comparison;
    if (parser.isSet(compareOption)) {
        if (files.size() != 2) {
            std::fputs("--compare necesita exactamente dos archivos: A y B.\n", stderr);
            return 2;
        }
        comparison.emplace(files[0], files[1]);
        files.clear();
    }
    // One instance per user on the session bus; without a bus each launch runs on its own.
    SingleInstance instance(QDBusConnection::sessionBus());
    const SingleInstance::Outcome outcome = comparison ? instance.startComparing(comparison->first, comparison->second)
                                                       : instance.start(files);
    trace.mark("single instance settled");
    switch (outcome) {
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
    trace.mark("services made");
    TonaroApp app(environment);
    app.setStartupTrace(&trace);
    trace.mark("qml engine made");
    QObject::connect(&instance, &SingleInstance::filesReceived, &app,
                     [&app](const std::vector<std::filesystem::path>& received) {
                         if (received.empty())
                             return app.openWindow(TonaroApp::mainWindow);
                         app.pendingFiles().add(received);
                     });
    QObject::connect(&instance, &SingleInstance::comparisonReceived, &app,
                     [&app](const std::filesystem::path& first, const std::filesystem::path& second) {
                         app.compare(first, second);
                     });
    // The files of the command line wait in the queue until the main window has appeared.
    app.pendingFiles().add(files);
    if (!app.start())
        return 1;
    if (comparison)
        app.compare(comparison->first, comparison->second);
    trace.mark("main window shown");
    return application.exec();
}
