#include "support/AudioFixtures.h"
#include "support/Process.h"
#include "support/TemporaryDirectory.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>

using namespace tonaro::testing;

// The real program opened on a fake-lossless FLAC (noise through a steep 16 kHz low-pass, the trace an
// encoder leaves): it must analyse the file and show the verdict, and the whole window is kept as a picture
// for review.
class SpectrogramScreenEndToEndTests : public QObject {
    Q_OBJECT

  private slots:
    void showsTheVerdictOfAFakeLosslessFile() {
        TemporaryDirectory folder;
        const auto noise = folder / "2ch-44100Hz-16bit-white.flac";
        const auto file = folder / "2ch-44100Hz-16bit-lowpass16k.flac";
        generateWithFFmpeg({"-f", "lavfi", "-i", "anoisesrc=d=6:c=white:r=44100:a=0.5:s=7", "-ac", "2",
                            "-sample_fmt", "s16"},
                           noise);
        const ProcessResult sox = runProcess({"sox", noise.string(), file.string(), "sinc", "-16k"});
        QVERIFY2(sox.exitStatus == 0, sox.standardError.c_str());

        // A private runtime folder keeps this instance from handing its file to another one.
        const auto runtime = folder / "runtime";
        QVERIFY(QDir().mkpath(QString::fromStdString(runtime.string())));
        QCOMPARE(::chmod(runtime.c_str(), 0700), 0);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((folder / "config").string()));
        environment.insert("XDG_DATA_HOME", QString::fromStdString((folder / "data").string()));
        // A still aurora and no transitions: the picture shows the settled window.
        environment.insert("TONARO_REDUCE_MOTION", "1");
        QDir().mkpath(TONARO_SCREENSHOT_DIR);
        const QString capture = QStringLiteral(TONARO_SCREENSHOT_DIR "/tonaro-fake-lossless-window.png");
        QFile::remove(capture);
        environment.insert("TONARO_WINDOW_CAPTURE", capture);
        program.setProcessEnvironment(environment);
        program.start(TONARO_APP_PATH, {QString::fromStdString(file.string())});
        QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));

        // The view model logs the verdict the card shows as it arrives.
        QString errors;
        const QString verdictLine =
            QStringLiteral("Veredicto de 2ch-44100Hz-16bit-lowpass16k.flac: FLAC falso");
        auto verdictShownOrEnded = [&] {
            errors += QString::fromUtf8(program.readAllStandardError());
            return errors.contains(verdictLine) || program.state() != QProcess::Running;
        };
        QTRY_VERIFY_WITH_TIMEOUT(verdictShownOrEnded(), 60000);
        QVERIFY2(errors.contains(verdictLine), qPrintable(errors));
        QCOMPARE(program.state(), QProcess::Running);

        // The program keeps a picture of its window once the card has come in.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(capture), 30000);
        const QImage picture(capture);
        QVERIFY(!picture.isNull());
        QVERIFY(picture.width() >= 860 && picture.height() >= 560);

        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        errors += QString::fromUtf8(program.readAllStandardError());
        for (const char* marker : {"qrc:", "QML", "qml:", "Warning", "ReferenceError", "TypeError"})
            QVERIFY2(!errors.contains(marker), qPrintable(errors));
    }
};

QTEST_GUILESS_MAIN(SpectrogramScreenEndToEndTests)
#include "SpectrogramScreenEndToEndTests.moc"
