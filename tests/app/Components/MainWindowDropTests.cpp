/*
 * Runs the real main window from its QML and sends it synthetic drag and drop events, checking
 * both the drop zone's state and the view model's. One engine, view model and window are built
 * once and shared by all the tests, so what one test does to the window is visible to the next. Qt
 * Test runs the slots in declaration order, which matters because the last test opens a file and
 * thereby hides the drop zone the earlier ones look at.
 */
#include "Tonaro/Export/PNGImageExporter.h"
#include "Tonaro/Services/DocumentControllerRecentFiles.h"
#include "Tonaro/Services/UserDefaultsPreferencesStore.h"
#include "Tonaro/Spectrogram/SpectrogramViewModel.h"
#include "TonaroEngine/AnalysisEngine.h"
#include "app/Screens/Spectrogram/ViewerCommands.h"
#include "app/Shell/CommandLineFilePicker.h"
#include "support/AudioFixtures.h"
#include "support/TemporaryDirectory.h"

#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Tonaro_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_Screens_SpectrogramPlugin)
Q_IMPORT_QML_PLUGIN(Tonaro_ShellPlugin)

using namespace tonaro;
using namespace tonaro::testing;

namespace {

// The caller owns the result. Qt's drag events only keep a pointer to it, so it must outlive the
// event.
QMimeData* filesData(const QList<QUrl>& urls) {
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

} // namespace

// The main window without a file: the drop zone lights up under a drag of one file and opens it when dropped.
class MainWindowDropTests : public QObject {
    Q_OBJECT

    TemporaryDirectory folder;
    // Members are destroyed in reverse order, so the engine goes before the objects its QML refers
    // to, and the temporary folder goes last.
    std::unique_ptr<SpectrogramViewModel> viewModel;
    std::unique_ptr<ViewerCommands> commands;
    std::unique_ptr<QQmlApplicationEngine> engine;
    // Both pointers are borrowed from the engine's object tree and dangle once the engine is
    // reset.
    QQuickWindow* window = nullptr;
    QQuickItem* dropZone = nullptr;

    // Sends a drag of `urls` into the middle of the window and returns whether the window took it.
    bool dragEnters(const QList<QUrl>& urls) {
        std::unique_ptr<QMimeData> data(filesData(urls));
        const QPointF centre(window->width() / 2.0, window->height() / 2.0);
        QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        const bool accepted = enter.isAccepted();
        QDragLeaveEvent leave;
        // A refused drag is ended here, while an accepted one stays open over the window so that
        // the caller can inspect the targeted state and then send the drop.
        if (!accepted)
            QCoreApplication::sendEvent(window, &leave);
        return accepted;
    }

  private slots:
    void initTestCase() {
        QTest::failOnWarning(QRegularExpression(".*"));
        // Set before the view model and its stores exist, so that settings looked up through these
        // variables land in the temporary folder and not in the user's own.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((folder / "config").string()));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((folder / "data").string()));
        qputenv("TONARO_REDUCE_MOTION", "1");
        viewModel = std::make_unique<SpectrogramViewModel>(
            std::make_shared<AnalysisEngine>(), std::make_shared<CommandLineFilePicker>(),
            std::make_shared<PNGImageExporter>(), std::make_shared<UserDefaultsPreferencesStore>(),
            std::make_shared<DocumentControllerRecentFiles>());
        commands = std::make_unique<ViewerCommands>(viewModel.get());
        engine = std::make_unique<QQmlApplicationEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        // Initial properties apply only to objects created afterwards, so this must come before
        // load().
        engine->setInitialProperties({{"viewModel", QVariant::fromValue(viewModel.get())},
                                      {"commands", QVariant::fromValue(commands.get())}});
        engine->load(QUrl(QStringLiteral("qrc:/Tonaro/Shell/Main.qml")));
        // A failed load leaves the list empty, and constFirst() below needs at least one entry.
        QVERIFY(!engine->rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow*>(engine->rootObjects().constFirst());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        dropZone = window->findChild<QQuickItem*>("dropZone");
        QVERIFY(dropZone);
    }

    // Qt Test drops the warning rule after each test function, so the call in initTestCase() does
    // not cover the tests.
    void init() { QTest::failOnWarning(QRegularExpression(".*")); }

    void showsTheDropZoneWithoutAFile() {
        QVERIFY(dropZone->isVisible());
        QVERIFY(!dropZone->property("isTargeted").toBool());
    }

    void refusesDragsOfSeveralItemsOrOfNoLocalFile() {
        // Neither file is created: the refusal is expected from the URLs alone.
        const QUrl one = QUrl::fromLocalFile(QString::fromStdString((folder / "a.wav").string()));
        const QUrl two = QUrl::fromLocalFile(QString::fromStdString((folder / "b.wav").string()));
        QVERIFY(!dragEnters({one, two}));
        QVERIFY(!dragEnters({QUrl("https://example.org/a.wav")}));
        QVERIFY(!dropZone->property("isTargeted").toBool());
    }

    void dropOfOneFileTargetsThenOpensIt() {
        const auto file = folder / "1ch-44100Hz-16bit-sine.wav";
        generateWithFFmpeg({"-f", "lavfi", "-i", sineSource(1000, 1, 44100), "-c:a", "pcm_s16le"}, file);
        const QUrl url = QUrl::fromLocalFile(QString::fromStdString(file.string()));
        QVERIFY(dragEnters({url}));
        QVERIFY(dropZone->property("isTargeted").toBool());

        // The data used by dragEnters() was freed when it returned, so the drop needs its own.
        std::unique_ptr<QMimeData> data(filesData({url}));
        QDropEvent drop(QPointF(window->width() / 2.0, window->height() / 2.0), Qt::CopyAction, data.get(),
                        Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        QVERIFY(drop.isAccepted());
        QTRY_VERIFY(!dropZone->property("isTargeted").toBool());
        // Polls while events keep running, for up to 10 seconds instead of the default 5, to leave
        // time for the analysis.
        QTRY_VERIFY_WITH_TIMEOUT(viewModel->property("hasSpectrogram").toBool(), 10000);
        QTRY_VERIFY(!dropZone->isVisible());
    }

    void cleanupTestCase() {
        // Reverse order of creation: the QML holds raw pointers to both objects, and the commands
        // were built on the view model's.
        engine.reset();
        commands.reset();
        viewModel.reset();
    }
};

// The graphics API has to be chosen before the first Quick window is created, which happens in
// initTestCase().
int main(int argc, char* argv[]) {
    // The same scene-graph backend as the program.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication application(argc, argv);
    MainWindowDropTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "MainWindowDropTests.moc"
