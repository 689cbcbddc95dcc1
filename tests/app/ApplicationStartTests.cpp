#include "support/AudioFixtures.h"
#include "support/TemporaryDirectory.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

#include <csignal>
#include <fstream>

using namespace tonaro::testing;

namespace {

const QString serviceName = QStringLiteral("org.tonaro.Tonaro");
const QString objectPath = QStringLiteral("/org/tonaro/Tonaro");
const QString applicationInterface = QStringLiteral("org.freedesktop.Application");

// The program's own folders (configuration, data, runtime) and its session bus: the given one, or by default
// an address where no bus listens, so that the program never meets a bus outside the test.
QProcessEnvironment privateEnvironment(const TemporaryDirectory& folder, const QString& busAddress = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const std::filesystem::path runtime = folder / "runtime";
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((folder / "config").string()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString((folder / "data").string()));
    environment.insert("DBUS_SESSION_BUS_ADDRESS",
                       busAddress.isEmpty() ? QString::fromStdString("unix:path=" + (folder / "no-bus").string())
                                            : busAddress);
    return environment;
}

// A session bus of the test's own (dbus-daemon), started in `environment`: the programs it starts for a name
// get that environment, and the service files of its data folder. The test's connection to it is `bus()`.
class PrivateSessionBus {
  public:
    explicit PrivateSessionBus(const QProcessEnvironment& environment) {
        daemon_.setProcessEnvironment(environment);
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (daemon_.waitForStarted(10000))
            while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {
            }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        bus_ = QDBusConnection::connectToBus(address_, connectionName);
    }
    ~PrivateSessionBus() {
        QDBusConnection::disconnectFromBus(connectionName);
        daemon_.terminate();
        daemon_.waitForFinished(10000);
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    const QString& address() const { return address_; }
    QDBusConnection& bus() { return bus_; }
    bool owned(const QString& name) const { return bus_.interface()->isServiceRegistered(name).value(); }
    // What the programs the bus started wrote to standard error.
    QString errors() { return QString::fromUtf8(daemon_.readAllStandardError()); }

  private:
    static constexpr const char* connectionName = "test's private bus";
    QProcess daemon_;
    QString address_;
    QDBusConnection bus_{QString()};
};

// The recent files the program keeps in its data folder: a file it analysed heads them.
QString recentFiles(const TemporaryDirectory& folder) {
    QFile list(QString::fromStdString((folder / "data" / "recently-used.xbel").string()));
    return list.open(QIODevice::ReadOnly) ? QString::fromUtf8(list.readAll()) : QString();
}

void verifyNoQmlWarnings(const QString& errors) {
    for (const char* marker : {"qrc:", "QML", "qml:", "Warning", "ReferenceError", "TypeError"})
        QVERIFY2(!errors.contains(marker), qPrintable(errors));
}

} // namespace

// Starts the real desktop program under the test's display: its QML modules must load from the resources,
// without a single QML warning, the window must stay up while a file is analysed, and a second launch hands
// its files to the running one over the session bus (a private one the test starts).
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
        PrivateSessionBus session(privateEnvironment(folder));
        QVERIFY2(session.bus().isConnected(), qPrintable(session.errors()));
        const QProcessEnvironment environment = privateEnvironment(folder, session.address());

        QProcess running;
        running.setProcessEnvironment(environment);
        running.start(TONARO_APP_PATH, {QString::fromStdString(first.string())});
        QVERIFY2(running.waitForStarted(10000), qPrintable(running.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(session.owned(serviceName), 10000);

        // The second launch, given a file URI as a desktop file passes it, ends at once with success.
        QProcess launch;
        launch.setProcessEnvironment(environment);
        launch.setWorkingDirectory(QString::fromStdString(folder.path().string()));
        launch.start(TONARO_APP_PATH,
                     {QUrl::fromLocalFile(QString::fromStdString(second.string())).toString()});
        QVERIFY(launch.waitForFinished(10000));
        QCOMPARE(launch.exitStatus(), QProcess::NormalExit);
        QCOMPARE(launch.exitCode(), 0);
        // The running program opened it.
        QTRY_VERIFY_WITH_TIMEOUT(recentFiles(folder).contains("1ch-44100Hz-16bit-second.wav"), 10000);

        // A launch naming a missing file is refused and fails, saying so; a malformed call is refused too.
        QProcess missing;
        missing.setProcessEnvironment(environment);
        missing.start(TONARO_APP_PATH, {QString::fromStdString((folder / "gone.flac").string())});
        QVERIFY(missing.waitForFinished(10000));
        QCOMPARE(missing.exitCode(), 1);
        QVERIFY(QString::fromUtf8(missing.readAllStandardError()).contains("Tonaro ya está abierto y no aceptó"));

        QDBusMessage malformed =
            QDBusMessage::createMethodCall(serviceName, objectPath, applicationInterface, "Open");
        malformed << QStringLiteral("file:///etc/hostname");
        const QDBusMessage answer = session.bus().call(malformed, QDBus::Block, 10000);
        QCOMPARE(answer.errorName(), QDBusError::errorString(QDBusError::InvalidArgs));

        QCOMPARE(running.state(), QProcess::Running);
        running.terminate();
        QVERIFY(running.waitForFinished(10000));
        const QString errors = QString::fromUtf8(running.readAllStandardError());
        verifyNoQmlWarnings(errors);
        // One log line each, on standard error unless the journal takes them.
        if (!QFileInfo::exists("/run/systemd/journal/socket"))
            QCOMPARE(errors.count("Se ignora una "), 2);
    }

    // A file manager opens a file through the bus: with no instance running, the bus starts the program from its
    // service file, without arguments, and hands it the file with Open.
    void theBusStartsTheProgramForAFileItHandsOver() {
        TemporaryDirectory folder;
        const auto file = folder / "1ch-44100Hz-16bit-through the bus.wav";
        generateWithFFmpeg({"-f", "lavfi", "-i", sineSource(440, 1, 44100), "-c:a", "pcm_s16le"}, file);
        std::filesystem::create_directories(folder / "data" / "dbus-1" / "services");
        std::ofstream(folder / "data" / "dbus-1" / "services" / "org.tonaro.Tonaro.service")
            << "[D-BUS Service]\nName=org.tonaro.Tonaro\nExec=" << TONARO_APP_PATH << "\n";
        PrivateSessionBus session(privateEnvironment(folder));
        QVERIFY2(session.bus().isConnected(), qPrintable(session.errors()));
        QVERIFY(!session.owned(serviceName));

        QDBusMessage open = QDBusMessage::createMethodCall(serviceName, objectPath, applicationInterface, "Open");
        open << QStringList{QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded)}
             << QVariantMap();
        const QDBusMessage answer = session.bus().call(open, QDBus::Block, 30000);
        QVERIFY2(answer.type() == QDBusMessage::ReplyMessage, qPrintable(answer.errorMessage() + session.errors()));
        QTRY_VERIFY_WITH_TIMEOUT(recentFiles(folder).contains("through%20the%20bus.wav"), 10000);

        const QDBusReply<uint> process = session.bus().interface()->servicePid(serviceName);
        QVERIFY(process.isValid());
        ::kill(static_cast<pid_t>(process.value()), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(!session.owned(serviceName), 10000);
        verifyNoQmlWarnings(session.errors());
    }

    void withoutASessionBusEachLaunchRunsOnItsOwn() {
        TemporaryDirectory folder;
        const auto file = folder / "1ch-44100Hz-16bit-alone.wav";
        generateWithFFmpeg({"-f", "lavfi", "-i", sineSource(440, 1, 44100), "-c:a", "pcm_s16le"}, file);
        QProcess first;
        QProcess second;
        for (QProcess* program : {&first, &second}) {
            program->setProcessEnvironment(privateEnvironment(folder));
            program->start(TONARO_APP_PATH, {QString::fromStdString(file.string())});
            QVERIFY2(program->waitForStarted(10000), qPrintable(program->errorString()));
        }
        QVERIFY(!second.waitForFinished(4000));
        for (QProcess* program : {&first, &second}) {
            QCOMPARE(program->state(), QProcess::Running);
            program->terminate();
            QVERIFY(program->waitForFinished(10000));
            verifyNoQmlWarnings(QString::fromUtf8(program->readAllStandardError()));
        }
    }
};

QTEST_GUILESS_MAIN(ApplicationStartTests)
#include "ApplicationStartTests.moc"
