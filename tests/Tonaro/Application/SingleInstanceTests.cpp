/*
 * Exercises the D-Bus hand-over between a running instance and later launches, all inside one
 * process. The running instance lives on the main thread and answers from its event loop, so
 * launches and raw calls run on a worker thread with a connection of their own while whileServing
 * keeps that loop turning. Outcomes, signals of the running instance and lines in a shared log are
 * then compared. The tests share that one instance, which initTestCase creates and the last test
 * ends, so their order matters.
 */
#include "Tonaro/Application/SingleInstance.h"
#include "support/CapturingLogSink.h"
#include "support/TemporaryDirectory.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <barrier>
#include <fstream>
#include <future>
#include <latch>

using namespace tonaro;
using namespace tonaro::testing;
using Paths = std::vector<std::filesystem::path>;

namespace {

// Runs `work` on another thread while this one keeps its event loop turning (the running instance answers
// there), and returns its result.
template <class Work> auto whileServing(Work work) {
    // The launch policy forces a real thread; deferred work would never become ready and the loop
    // below would not end.
    auto future = std::async(std::launch::async, work);
    // Asks without blocking, since waiting inside the future would stop this thread's event loop
    // and the worker's call would get no answer.
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(5);
    // The work has ended by now, so this does not block; an exception thrown by the work comes out
    // here.
    return future.get();
}

// A connection of its own to the session bus, as another process would have; closed when it goes.
class OwnConnection {
  public:
    // Qt keeps connections by name within the process: a name already in use would give back the
    // existing connection instead of a new one, so names must differ while their connections are
    // open.
    explicit OwnConnection(const QString& name)
        : name_(name), bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)) {}
    // Removes the name from Qt's list. The connection itself closes once the last QDBusConnection
    // referring to it is gone, bus_ included, so whatever holds a copy should end first.
    ~OwnConnection() { QDBusConnection::disconnectFromBus(name_); }
    // A copy would disconnect the same name a second time, and under the other owner's feet.
    OwnConnection(const OwnConnection&) = delete;
    OwnConnection& operator=(const OwnConnection&) = delete;

    const QDBusConnection& bus() const { return bus_; }

  private:
    QString name_;
    QDBusConnection bus_;
};

// Builds a raw call, so that tests can send interfaces, members and arguments that SingleInstance
// itself would not send.
QDBusMessage callToTheInstance(const QString& interface, const QString& member, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(SingleInstance::serviceName, SingleInstance::objectPath,
                                                       interface, member);
    call.setArguments(arguments);
    // The bus must not launch a program to own the name: the call is meant for the instance of
    // this test or for nobody.
    call.setAutoStartService(false);
    return call;
}

} // namespace

// One running instance per user on the session bus (the test runs on a private one, from dbus-run-session): a
// second launch hands its files over and ends; calls that are malformed or name what cannot be opened are
// refused with one log line; without a bus, or without an answer, a launch runs on its own.
class SingleInstanceTests : public QObject {
    Q_OBJECT

    TemporaryDirectory folder;
    // Shared by the running instance and the launches, so a line count covers what both sides
    // write.
    std::shared_ptr<CapturingLogSink> log = std::make_shared<CapturingLogSink>();
    // Declared before the instance that uses it, so it is destroyed after it.
    std::unique_ptr<OwnConnection> primaryConnection;
    std::unique_ptr<SingleInstance> primary;
    std::filesystem::path song = folder / "1ch-44100Hz-song.flac";

    // Plays a whole second launch on a worker thread. The temporary SingleInstance ends with the
    // return expression, before its connection does. Only the outcome leaves the thread.
    SingleInstance::Outcome launch(const Paths& files, const QString& connectionName = "second") {
        return whileServing([&] {
            OwnConnection connection(connectionName);
            return SingleInstance(connection.bus(), Logger("App", log)).start(files);
        });
    }

    // Returns the lines added after the first `count`: with 5 lines and a count of 3, the last
    // two. A count beyond the end is cut to the size and gives an empty list.
    std::vector<CapturingLogSink::Line> linesSince(size_t count) const {
        const auto lines = log->snapshot();
        return {lines.begin() + static_cast<std::ptrdiff_t>(std::min(count, lines.size())), lines.end()};
    }

  private slots:
    // Runs once, before the tests. The instance stays on this thread, which is why later calls to
    // it need the thread's event loop.
    void initTestCase() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "sin bus de sesión: se corre con dbus-run-session");
        std::ofstream(song) << "x";
        primaryConnection = std::make_unique<OwnConnection>("primary");
        primary = std::make_unique<SingleInstance>(primaryConnection->bus(), Logger("App", log));
        // Nobody owns the name yet, so this launch becomes the running instance and hands nothing
        // over, even though it was given a file.
        QCOMPARE(primary->start({song}), SingleInstance::Outcome::primary);
    }

    void theFirstLaunchOwnsTheNameOnTheBus() {
        // The bus answers with the owner's unique connection name, which shows that the instance
        // holds the service on the connection it was given and not on the default one.
        const QDBusReply<QString> owner =
            QDBusConnection::sessionBus().interface()->serviceOwner(SingleInstance::serviceName);
        QCOMPARE(owner.value(), primaryConnection->bus().baseService());
    }

    void aSecondLaunchHandsItsFilesOverByteForByte() {
        // Names that are not valid UTF-8, and characters a URI must escape, arrive unchanged.
        const Paths files{song, folder.path(), folder / std::string("bad\xff\xfe.wav"),
                          folder / std::string("caf\xe9 50% #1?.flac"), folder / "música «en vivo».flac"};
        // The files must exist, since a missing one has the whole delivery refused. The folder in
        // the list is already there and cannot be opened for writing.
        for (const auto& file : files)
            if (!std::filesystem::is_directory(file))
                std::ofstream(file) << "x";
        QSignalSpy received(primary.get(), &SingleInstance::filesReceived);
        QCOMPARE(launch(files), SingleInstance::Outcome::handedOver);
        // The five paths arrive in one signal, not one signal each.
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().first().value<Paths>(), files);
    }

    void aLaunchWithoutFilesAsksToComeForward() {
        QSignalSpy received(primary.get(), &SingleInstance::filesReceived);
        // An empty list is still delivered: the signal comes with no paths, which a receiver can
        // tell from a request to open something.
        QCOMPARE(launch({}), SingleInstance::Outcome::handedOver);
        QCOMPARE(received.size(), 1);
        QVERIFY(received.first().first().value<Paths>().empty());
    }

    // A comparison has its own signal with two separate paths, in the order given; the signal for
    // opened files must stay silent.
    void aSecondLaunchAsksToCompareTwoFiles() {
        const std::filesystem::path other = folder / std::string("b\xff \u00abcopia\u00bb.flac");
        std::ofstream(other) << "x";
        QSignalSpy compared(primary.get(), &SingleInstance::comparisonReceived);
        QSignalSpy opened(primary.get(), &SingleInstance::filesReceived);
        // The launch helper only calls start, so the same steps are spelled out here for
        // startComparing.
        const SingleInstance::Outcome outcome = whileServing([&] {
            OwnConnection connection("comparing");
            return SingleInstance(connection.bus(), Logger("App", log)).startComparing(song, other);
        });
        QCOMPARE(outcome, SingleInstance::Outcome::handedOver);
        QCOMPARE(compared.size(), 1);
        QCOMPARE(compared.first().at(0).value<std::filesystem::path>(), song);
        QCOMPARE(compared.first().at(1).value<std::filesystem::path>(), other);
        QCOMPARE(opened.size(), 0);
    }

    // Rows marked with the refused error have well-formed arguments that name something
    // unacceptable; the others fail earlier, on the member, the interface or the argument types,
    // and expect one of D-Bus's standard errors.
    void refusedCallsLeaveOneLogLineAndChangeNothing_data() {
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<QString>("error");
        const QString application = SingleInstance::interfaceName;
        const QString refused = SingleInstance::refusedError;
        // A FIFO exists and has read permission, yet opening one for reading can block until a
        // writer comes; it must be refused because it is neither a regular file nor a folder.
        const std::filesystem::path fifo = folder / "a fifo";
        ::mkfifo(fifo.c_str(), 0600);
        // Open takes a list of URIs and a dictionary, left empty here.
        auto open = [](const QStringList& uris) { return QVariantList{uris, QVariantMap()}; };
        const QString songURI = SingleInstance::fileURI(song);

        QTest::newRow("web address") << application << "Open" << open({"https://example.org/a.flac"}) << refused;
        QTest::newRow("relative file URI") << application << "Open" << open({"file:song.flac"}) << refused;
        QTest::newRow("file on another host")
            << application << "Open" << open({"file://elsewhere" + SingleInstance::fileURI(song).mid(7)}) << refused;
        // The escape %00 decodes to a NUL, which would end the path early in system calls that
        // take C strings.
        QTest::newRow("NUL in the path") << application << "Open" << open({"file:///tmp/a%00b.flac"}) << refused;
        // The first file is fine: one missing file refuses the whole list, and nothing of it is
        // delivered.
        QTest::newRow("one file missing")
            << application << "Open" << open({songURI, SingleInstance::fileURI(folder / "gone.flac")}) << refused;
        QTest::newRow("a FIFO") << application << "Open" << open({SingleInstance::fileURI(fifo)}) << refused;
        QTest::newRow("a device") << application << "Open" << open({"file:///dev/null"}) << refused;
        // A single string stands where the list and the dictionary belong.
        QTest::newRow("Open with one string")
            << application << "Open" << QVariantList{songURI} << QDBusError::errorString(QDBusError::InvalidArgs);
        QTest::newRow("Activate without its dictionary")
            << application << "Activate" << QVariantList() << QDBusError::errorString(QDBusError::InvalidArgs);
        QTest::newRow("unknown member")
            << application << "Quit" << QVariantList() << QDBusError::errorString(QDBusError::UnknownMethod);
        QTest::newRow("another interface") << "org.example.Player"
                                           << "Open" << open({songURI})
                                           << QDBusError::errorString(QDBusError::UnknownMethod);
        QTest::newRow("an unknown action") << application << "ActivateAction"
                                           << QVariantList{"quit", QVariantList(), QVariantMap()}
                                           << QDBusError::errorString(QDBusError::NotSupported);
        // An action's parameter travels as a list of variants with at most one element; here that
        // element wraps the list of URIs.
        auto compare = [](const QStringList& uris) {
            return QVariantList{"compare", QVariantList{QVariant::fromValue(QDBusVariant(uris))}, QVariantMap()};
        };
        // The types are right but a comparison needs two files, so this counts as invalid
        // arguments rather than as a refused file.
        QTest::newRow("compare with one file") << application << "ActivateAction" << compare({songURI})
                                               << QDBusError::errorString(QDBusError::InvalidArgs);
        QTest::newRow("compare without a parameter")
            << application << "ActivateAction" << QVariantList{"compare", QVariantList(), QVariantMap()}
            << QDBusError::errorString(QDBusError::InvalidArgs);
        // A folder can be opened, as the byte for byte test shows, but not compared.
        QTest::newRow("compare with a folder")
            << application << "ActivateAction" << compare({songURI, SingleInstance::fileURI(folder.path())})
            << refused;
        QTest::newRow("compare with a missing file")
            << application << "ActivateAction" << compare({songURI, SingleInstance::fileURI(folder / "gone.flac")})
            << refused;
    }

    void refusedCallsLeaveOneLogLineAndChangeNothing() {
        QFETCH(QString, interface);
        QFETCH(QString, member);
        QFETCH(QVariantList, arguments);
        QFETCH(QString, error);
        QSignalSpy received(primary.get(), &SingleInstance::filesReceived);
        QSignalSpy compared(primary.get(), &SingleInstance::comparisonReceived);
        // Counted before the call, as the log also holds lines from earlier tests.
        const size_t linesBefore = log->snapshot().size();
        const QDBusMessage reply = whileServing([&] {
            OwnConnection caller("caller");
            // Blocks the worker thread for up to 5 seconds, while the main thread serves the call.
            return caller.bus().call(callToTheInstance(interface, member, arguments), QDBus::Block, 5000);
        });
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), error);
        QVERIFY(!reply.errorMessage().isEmpty());
        // The reply has already come back, so a signal sent while handling the call would have
        // been counted by now.
        QCOMPARE(received.size(), 0);
        QCOMPARE(compared.size(), 0);
        const auto lines = linesSince(linesBefore);
        // Exactly one line: a refusal must be neither silent nor reported twice.
        QCOMPARE(lines.size(), size_t(1));
        QCOMPARE(lines[0].level, LogLevel::error);
        QVERIFY2(lines[0].message.starts_with("Se ignora una llamada por D-Bus: ") ||
                     lines[0].message.starts_with("Se ignora una entrega de archivos: "),
                 lines[0].message.c_str());
    }

    void aRefusalNamesWhy() {
        const size_t linesBefore = log->snapshot().size();
        // Here the sender is a real launch, which learns of the refusal as its outcome; the single
        // line names the missing file and not the one that exists.
        QCOMPARE(launch({song, folder / "gone.flac"}), SingleInstance::Outcome::refused);
        const auto lines = linesSince(linesBefore);
        QCOMPARE(lines.size(), size_t(1));
        QCOMPARE(lines[0].level, LogLevel::error);
        QCOMPARE(QString::fromStdString(lines[0].message),
                 QString::fromStdString("Se ignora una entrega de archivos: no existe «" +
                                        (folder / "gone.flac").string() + "»"));
    }

    void unreadableFilesAndFoldersAreRefused() {
        // Permissions do not hold back root, who can read the file anyway.
        if (::geteuid() == 0)
            QSKIP("root lee cualquier archivo: un permiso 000 no lo impide");
        const std::filesystem::path file = folder / "locked.flac";
        const std::filesystem::path closedFolder = folder / "locked folder";
        std::ofstream(file) << "x";
        // An unreadable folder needs its own case, since folders are accepted as well as files.
        std::filesystem::create_directory(closedFolder);
        ::chmod(file.c_str(), 0);
        ::chmod(closedFolder.c_str(), 0);
        // Both items exist, so what gets them refused is the missing read permission, and the log
        // line must say so.
        for (const auto& path : {file, closedFolder}) {
            QSignalSpy received(primary.get(), &SingleInstance::filesReceived);
            const size_t linesBefore = log->snapshot().size();
            QCOMPARE(launch({path}), SingleInstance::Outcome::refused);
            QCOMPARE(received.size(), 0);
            const auto lines = linesSince(linesBefore);
            QCOMPARE(lines.size(), size_t(1));
            QVERIFY2(lines[0].message.find("no se puede leer") != std::string::npos, lines[0].message.c_str());
        }
        ::chmod(closedFolder.c_str(), 0700);
    }

    void anOwnerThatDoesNotAnswerLeavesTheLaunchOnItsOwn() {
        // The running instance answers on this thread, which is busy with the call itself.
        OwnConnection connection("impatient");
        SingleInstance impatient(connection.bus(), Logger("App", log));
        // Called directly, without whileServing: this thread waits inside start and cannot serve
        // the instance, so the 300 ms run out.
        QCOMPARE(impatient.start({}, std::chrono::milliseconds(300)), SingleInstance::Outcome::unavailable);
        // The call is answered late, once this thread turns again; the instance comes forward then.
        QSignalSpy late(primary.get(), &SingleInstance::filesReceived);
        // The spy was made after the wait ended, so the signal it counts comes from the late
        // handling of that call.
        QTRY_COMPARE(late.size(), 1);
    }

    // An address where nothing listens gives an unconnected bus object; start must report that as
    // unavailable and let the launch go on, not fail.
    void withoutASessionBusALaunchRunsOnItsOwn() {
        const QString address = QString::fromStdString("unix:path=" + (folder / "no-bus").string());
        const QDBusConnection nowhere = QDBusConnection::connectToBus(address, "nowhere");
        QVERIFY(!nowhere.isConnected());
        QCOMPARE(SingleInstance(nowhere, Logger("App", log)).start({song}), SingleInstance::Outcome::unavailable);
        QDBusConnection::disconnectFromBus("nowhere");
    }

    // Runs last: the running instance ends.
    void theNameIsFreedWhenTheInstanceEndsAndTakenByOneLaunchOnly() {
        // Its connection stays open, so the name must be given up by the instance itself and not
        // by the connection closing.
        primary.reset();
        QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(SingleInstance::serviceName));

        // Two launches at once: the bus lets one own the name. Neither answers calls (their threads have no
        // event loop), so the other one, finding the name taken, runs on its own; both stay until both know.
        std::latch ready(2);
        // Without this meeting point the winner could end and free the name before the other asks
        // for it, and both would become primary.
        std::barrier settled(2);
        // Connection and instance are locals of the thread and last until the return, past the
        // barrier, so the name stays taken while the other launch waits out its 500 ms.
        auto racer = [&](const QString& name) {
            OwnConnection connection(name);
            SingleInstance instance(connection.bus(), Logger("App", log));
            ready.arrive_and_wait();
            const SingleInstance::Outcome outcome = instance.start({song}, std::chrono::milliseconds(500));
            settled.arrive_and_wait();
            return outcome;
        };
        auto first = std::async(std::launch::async, racer, QStringLiteral("racer 1"));
        auto second = std::async(std::launch::async, racer, QStringLiteral("racer 2"));
        // Blocking this thread is fine here, as the racers need no answer from it.
        const std::vector<SingleInstance::Outcome> outcomes{first.get(), second.get()};
        // Either racer may win, so outcomes are counted and not tied to a name: one primary, one
        // unavailable.
        QCOMPARE(std::count(outcomes.begin(), outcomes.end(), SingleInstance::Outcome::primary), 1);
        QVERIFY(std::count(outcomes.begin(), outcomes.end(), SingleInstance::Outcome::unavailable) == 1);
    }
};

// No windows are needed, only the core application's event loop, which the D-Bus answers depend
// on.
QTEST_GUILESS_MAIN(SingleInstanceTests)
#include "SingleInstanceTests.moc"
