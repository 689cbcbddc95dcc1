#include "Tonaro/Export/PNGImageExporter.h"
#include "Tonaro/Services/DocumentControllerRecentFiles.h"
#include "Tonaro/Services/UserDefaultsPreferencesStore.h"
#include "Tonaro/Spectrogram/SpectrogramViewModel.h"
#include "TonaroEngine/AnalysisEngine.h"
#include "app/Screens/Spectrogram/ViewerCommands.h"
#include "app/Shell/CommandLineFilePicker.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSurfaceFormat>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

#include <filesystem>

Q_IMPORT_QML_PLUGIN(Tonaro_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_Screens_SpectrogramPlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_Screens_Spectrogram_CanvasPlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_Screens_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_ShellPlugin)

// Puts the parts together: the engine, the services, the view model and the windows.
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

    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName("Tonaro");
    QGuiApplication::setOrganizationName("Tonaro");
    QGuiApplication::setOrganizationDomain("tonaro.org");
    QGuiApplication::setDesktopFileName("org.tonaro.Tonaro");

    QCommandLineParser parser;
    parser.setApplicationDescription("Inspector de calidad de audio");
    parser.addHelpOption();
    parser.addPositionalArgument("archivo", "Archivo de audio que se abre al empezar.", "[archivo…]");
    const QCommandLineOption galleryOption("gallery", "Muestra la galería de componentes visuales.");
    parser.addOption(galleryOption);
    parser.process(application);
    if (parser.isSet(galleryOption)) {
        QQmlApplicationEngine gallery;
        gallery.addImportPath(QStringLiteral("qrc:/"));
        gallery.load(QUrl(QStringLiteral("qrc:/Tonaro/Components/GalleryWindow.qml")));
        return gallery.rootObjects().isEmpty() ? 1 : application.exec();
    }

    SpectrogramViewModel viewModel(
        std::make_shared<AnalysisEngine>(), std::make_shared<CommandLineFilePicker>(),
        std::make_shared<PNGImageExporter>(), std::make_shared<UserDefaultsPreferencesStore>(),
        std::make_shared<DocumentControllerRecentFiles>());
    ViewerCommands commands(&viewModel);

    QQmlApplicationEngine engine;
    // The QML modules are linked in statically; their qmldir files live in the resources.
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.setInitialProperties(
        {{"viewModel", QVariant::fromValue(&viewModel)}, {"commands", QVariant::fromValue(&commands)}});
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &application,
        [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Tonaro/Shell/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;

    // The first window shows one file; the others given are ignored until the library window exists.
    const QStringList files = parser.positionalArguments();
    if (!files.isEmpty())
        viewModel.open(std::filesystem::absolute(std::filesystem::path(files.first().toStdString())));
    return application.exec();
}
