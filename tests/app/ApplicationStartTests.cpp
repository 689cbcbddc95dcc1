#include "support/AudioFixtures.h"
#include "support/TemporaryDirectory.h"

#include <QProcess>
#include <QTest>

using namespace tonaro::testing;

// Starts the real desktop program under the test's display: its QML modules must load from the resources,
// without a single QML warning, and the window must stay up while a file is analysed.
class ApplicationStartTests : public QObject {
    Q_OBJECT

  private slots:
    void opensAFileWithoutQmlWarnings() {
        TemporaryDirectory folder;
        const auto file = folder / "1ch-44100Hz-16bit-sine.wav";
        generateWithFFmpeg({"-f", "lavfi", "-i", sineSource(1000, 2, 44100), "-c:a", "pcm_s16le"}, file);

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((folder / "config").string()));
        environment.insert("XDG_DATA_HOME", QString::fromStdString((folder / "data").string()));
        program.setProcessEnvironment(environment);
        program.start(TONARO_APP_PATH, {QString::fromStdString(file.string())});
        QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));

        // A window that fails to load ends the program at once; give it a few seconds to show and analyse.
        QVERIFY(!program.waitForFinished(4000));
        QCOMPARE(program.state(), QProcess::Running);
        program.terminate();
        QVERIFY(program.waitForFinished(10000));

        const QString errors = QString::fromUtf8(program.readAllStandardError());
        for (const char* marker : {"qrc:", "QML", "qml:", "Warning", "ReferenceError", "TypeError"})
            QVERIFY2(!errors.contains(marker), qPrintable(errors));
    }
};

QTEST_GUILESS_MAIN(ApplicationStartTests)
#include "ApplicationStartTests.moc"
