#include "support/AudioFixtures.h"
#include "support/TemporaryDirectory.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using namespace tonaro::testing;

namespace {

// The program's own folders: configuration, data and the runtime folder of the single-instance socket.
QProcessEnvironment privateEnvironment(const TemporaryDirectory& folder) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const std::filesystem::path runtime = folder / "runtime";
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((folder / "config").string()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString((folder / "data").string()));
    return environment;
}

QString socketPath(const TemporaryDirectory& folder) {
    return QString::fromStdString((folder / "runtime" / "org.tonaro.Tonaro" / "instance").string());
}

// Sends raw bytes over the program's socket as a foreign client would; returns the one-byte answer.
QByteArray sendRaw(const QString& path, const QByteArray& bytes) {
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path - 1);
    QByteArray answer;
    if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::write(descriptor, bytes.constData(), bytes.size()) == bytes.size()) {
        pollfd readable{descriptor, POLLIN, 0};
        char byte = 0;
        if (::poll(&readable, 1, 5000) == 1 && ::read(descriptor, &byte, 1) == 1)
            answer.append(byte);
    }
    ::close(descriptor);
    return answer;
}

void verifyNoQmlWarnings(const QString& errors) {
    for (const char* marker : {"qrc:", "QML", "qml:", "Warning", "ReferenceError", "TypeError"})
        QVERIFY2(!errors.contains(marker), qPrintable(errors));
}

} // namespace

// Starts the real desktop program under the test's display: its QML modules must load from the resources,
// without a single QML warning, the window must stay up while a file is analysed, and a second launch hands
// its files to the running one.
class ApplicationStartTests : public QObject {
    Q_OBJECT

  private slots:
    void opensAFileWithoutQmlWarnings() {
        TemporaryDirectory folder;
        const auto file = folder / "1ch-44100Hz-16bit-sine.wav";
        generateWithFFmpeg({"-f", "lavfi", "-i", sineSource(1000, 2, 44100), "-c:a", "pcm_s16le"}, file);

        QProcess program;
        program.setProcessEnvironment(privateEnvironment(folder));
        program.start(TONARO_APP_PATH, {QString::fromStdString(file.string())});
        QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));

        // A window that fails to load ends the program at once; give it a few seconds to show and analyse.
        QVERIFY(!program.waitForFinished(4000));
        QCOMPARE(program.state(), QProcess::Running);
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        verifyNoQmlWarnings(QString::fromUtf8(program.readAllStandardError()));
    }

    // The command line's help and its complaints are in Spanish, Qt's own words too (with a system locale
    // that is not Spanish); the help lists only the program's options.
    void theCommandLineSpeaksSpanish() {
        TemporaryDirectory folder;
        QProcessEnvironment environment = privateEnvironment(folder);
        environment.insert("LANG", "C.UTF-8");
        environment.insert("LC_ALL", "C.UTF-8");
        QProcess help;
        help.setProcessEnvironment(environment);
        help.start(TONARO_APP_PATH, {"--help"});
        QVERIFY(help.waitForFinished(20000));
        QCOMPARE(help.exitCode(), 0);
        const QString text = QString::fromUtf8(help.readAllStandardOutput());
        for (const char* expected : {"Uso: ", "[opciones]", "Opciones:", "-h, --help", "Muestra esta ayuda.",
                                     "--gallery", "Argumentos:", "archivo"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(text));
        for (const char* english : {"Usage", "Options", "Displays", "help-all", "Arguments"})
            QVERIFY2(!text.contains(QLatin1String(english)), qPrintable(text));

        QProcess unknown;
        unknown.setProcessEnvironment(environment);
        unknown.start(TONARO_APP_PATH, {"--desconocida"});
        QVERIFY(unknown.waitForFinished(20000));
        QCOMPARE(unknown.exitCode(), 1);
        const QString complaint = QString::fromUtf8(unknown.readAllStandardError());
        QVERIFY2(complaint.contains(QString::fromUtf8("Opción desconocida «desconocida»")),
                 qPrintable(complaint));
    }

    // With the trace asked for, each start-up milestone is printed once, in the order the program passes
    // them; the library window is not built for a single file.
    void theStartupTraceNamesEachMilestoneInOrder() {
        TemporaryDirectory folder;
        const auto file = folder / "1ch-44100Hz-16bit-traced.wav";
        generateWithFFmpeg({"-f", "lavfi", "-i", sineSource(440, 1, 44100), "-c:a", "pcm_s16le"}, file);

        QProcess program;
        QProcessEnvironment environment = privateEnvironment(folder);
        environment.insert("TONARO_STARTUP_TRACE", "1");
        program.setProcessEnvironment(environment);
        program.start(TONARO_APP_PATH, {QString::fromStdString(file.string())});
        QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
        QString errors;
        QTRY_VERIFY_WITH_TIMEOUT((errors += QString::fromUtf8(program.readAllStandardError()),
                                  errors.contains("first frame swapped")),
                                 20000);
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        errors += QString::fromUtf8(program.readAllStandardError());
        verifyNoQmlWarnings(errors);

        QStringList milestones;
        for (const QString& line : errors.split('\n')) {
            static const QRegularExpression pattern("^tonaro-startup: [0-9.]+ ms cpu [0-9.]+ ms (.+)$");
            if (const QRegularExpressionMatch match = pattern.match(line); match.hasMatch())
                milestones << match.captured(1);
        }
        // Showing the window may wait for its first frame, so "main window shown" is placed after its
        // creation.
        QStringList shown = milestones;
        QCOMPARE(shown.removeAll("main window shown"), qsizetype(1));
        QCOMPARE(shown, (QStringList{"main entered", "application made", "single instance settled",
                                     "services made", "qml engine made", "window main component loaded",
                                     "window main created", "first frame swapped"}));
        QVERIFY(milestones.indexOf("main window shown") > milestones.indexOf("window main created"));
    }

    void aSecondLaunchHandsItsFilesToTheRunningOne() {
        TemporaryDirectory folder;
        const auto first = folder / "1ch-44100Hz-16bit-first.wav";
        const auto second = folder / "1ch-44100Hz-16bit-second.wav";
        for (const auto& file : {first, second})
            generateWithFFmpeg({"-f", "lavfi", "-i", sineSource(440, 1, 44100), "-c:a", "pcm_s16le"}, file);

        QProcess running;
        running.setProcessEnvironment(privateEnvironment(folder));
        running.start(TONARO_APP_PATH, {QString::fromStdString(first.string())});
        QVERIFY2(running.waitForStarted(10000), qPrintable(running.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socketPath(folder)), 10000);
        struct stat status {};
        QCOMPARE(::stat((folder / "runtime" / "org.tonaro.Tonaro").c_str(), &status), 0);
        QCOMPARE(status.st_mode & 0777, 0700u);

        // The second launch, given a file URI as a desktop file passes it, ends at once with success.
        QProcess launch;
        launch.setProcessEnvironment(privateEnvironment(folder));
        launch.setWorkingDirectory(QString::fromStdString(folder.path().string()));
        launch.start(TONARO_APP_PATH,
                     {QUrl::fromLocalFile(QString::fromStdString(second.string())).toString()});
        QVERIFY(launch.waitForFinished(10000));
        QCOMPARE(launch.exitStatus(), QProcess::NormalExit);
        QCOMPARE(launch.exitCode(), 0);

        // The running program opened it: it heads the recent files it keeps in its data folder.
        const QString recent = QString::fromStdString((folder / "data" / "recently-used.xbel").string());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recent), 10000);
        auto recentText = [&] {
            QFile list(recent);
            return list.open(QIODevice::ReadOnly) ? QString::fromUtf8(list.readAll()) : QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(recentText().contains("1ch-44100Hz-16bit-second.wav"), 10000);

        // A launch naming a missing file is refused and fails; a malformed message is refused too.
        QProcess missing;
        missing.setProcessEnvironment(privateEnvironment(folder));
        missing.start(TONARO_APP_PATH, {QString::fromStdString((folder / "gone.flac").string())});
        QVERIFY(missing.waitForFinished(10000));
        QCOMPARE(missing.exitCode(), 1);

        QCOMPARE(sendRaw(socketPath(folder), QByteArray("\x00\x00\x00\x05hello", 9)), QByteArray(1, 0x15));

        QCOMPARE(running.state(), QProcess::Running);
        running.terminate();
        QVERIFY(running.waitForFinished(10000));
        const QString errors = QString::fromUtf8(running.readAllStandardError());
        verifyNoQmlWarnings(errors);
        // One log line each, on standard error unless the journal takes them.
        if (!QFileInfo::exists("/run/systemd/journal/socket"))
            QCOMPARE(errors.count("Se ignora una entrega de archivos"), 2);
    }
};

QTEST_GUILESS_MAIN(ApplicationStartTests)
#include "ApplicationStartTests.moc"
