#include "Tonaro/Application/HandOverMessage.h"
#include "Tonaro/Application/SingleInstance.h"
#include "support/CapturingLogSink.h"
#include "support/TemporaryDirectory.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <fstream>
#include <future>
#include <thread>

using namespace tonaro;
using namespace tonaro::testing;
using Paths = std::vector<std::filesystem::path>;

namespace {

// Runs `work` on another thread while this one keeps its event loop turning (the listening side answers
// there), and returns its result.
template <class Work> auto whileServing(Work work) {
    auto future = std::async(std::launch::async, work);
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(5);
    return future.get();
}

// Sends raw bytes as a foreign client would and returns the one-byte answer (empty when none came).
QByteArray sendRaw(const QString& socketPath, const QByteArray& bytes) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(2000))
        return "not connected";
    socket.write(bytes);
    socket.waitForBytesWritten(2000);
    if (!socket.waitForReadyRead(2000 + int(SingleInstance::messageTimeout.count())))
        return {};
    return socket.read(1);
}

mode_t modeOf(const QString& path) {
    struct stat status {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 0777;
}

} // namespace

// One running instance per user: a second launch hands its files over and ends; what is malformed or names
// a missing file is refused with one log line; the socket sits in a folder only the user may enter.
class SingleInstanceTests : public QObject {
    Q_OBJECT

    TemporaryDirectory folder;
    std::shared_ptr<CapturingLogSink> log = std::make_shared<CapturingLogSink>();
    std::unique_ptr<SingleInstance> primary;
    QString socketPath;
    std::filesystem::path song = folder / "1ch-44100Hz-song.flac";

  private slots:
    void initTestCase() {
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(folder.path().string()));
        std::ofstream(song) << "x";
        socketPath = SingleInstance::standardSocketPath();
        QVERIFY(!socketPath.isEmpty());
        primary = std::make_unique<SingleInstance>(socketPath, Logger("App", log));
        QCOMPARE(primary->start({song}), SingleInstance::Outcome::primary);
    }

    void theSocketFolderIsPrivateToTheUser() {
        const QString socketFolder = QFileInfo(socketPath).absolutePath();
        QCOMPARE(socketFolder, QString::fromStdString((folder / "org.tonaro.Tonaro").string()));
        QCOMPARE(modeOf(socketFolder), mode_t(0700));
        // A folder someone opened up is closed again.
        ::chmod(QFile::encodeName(socketFolder).constData(), 0755);
        QCOMPARE(SingleInstance::standardSocketPath(), socketPath);
        QCOMPARE(modeOf(socketFolder), mode_t(0700));
    }

    void aSecondLaunchHandsItsFilesOver() {
        // A name in Latin-1 bytes, not valid UTF-8, arrives byte for byte.
        const std::filesystem::path latin1 = folder / std::string("caf\xe9.flac");
        std::ofstream(latin1) << "x";
        QSignalSpy received(primary.get(), &SingleInstance::filesReceived);
        const SingleInstance::Outcome outcome = whileServing([this, latin1] {
            SingleInstance second(socketPath, Logger("App", log));
            return second.start({song, folder.path(), latin1});
        });
        QCOMPARE(outcome, SingleInstance::Outcome::handedOver);
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().first().value<std::vector<std::filesystem::path>>(),
                 (std::vector<std::filesystem::path>{song, folder.path(), latin1}));
    }

    void aLaunchWithoutFilesAsksToComeForward() {
        QSignalSpy received(primary.get(), &SingleInstance::filesReceived);
        const SingleInstance::Outcome outcome =
            whileServing([this] { return SingleInstance(socketPath, Logger("App", log)).start({}); });
        QCOMPARE(outcome, SingleInstance::Outcome::handedOver);
        QCOMPARE(received.size(), 1);
        QVERIFY(received.first().first().value<std::vector<std::filesystem::path>>().empty());
    }

    void refusedMessagesLeaveOneLogLineAndChangeNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("missing file") << HandOverMessage::encode({song, folder / "gone.flac"});
        QTest::newRow("relative path") << HandOverMessage::encode({"relative.flac"});
        QTest::newRow("garbage") << QByteArray("GET / HTTP/1.0\r\n\r\n");
        QTest::newRow("cut short") << HandOverMessage::encode({song}).left(6);
    }

    void refusedMessagesLeaveOneLogLineAndChangeNothing() {
        QFETCH(QByteArray, bytes);
        QSignalSpy received(primary.get(), &SingleInstance::filesReceived);
        const size_t linesBefore = log->snapshot().size();
        const QByteArray answer = whileServing([&] { return sendRaw(socketPath, bytes); });
        QCOMPARE(answer, QByteArray(1, SingleInstance::refusedAnswer));
        QCOMPARE(received.size(), 0);
        const auto lines = log->snapshot();
        QCOMPARE(lines.size(), linesBefore + 1);
        QCOMPARE(lines.back().level, LogLevel::error);
        QVERIFY(QString::fromStdString(lines.back().message).startsWith("Se ignora una entrega de archivos"));
    }

    void aRefusedLaunchIsToldSo() {
        const SingleInstance::Outcome outcome = whileServing(
            [this] { return SingleInstance(socketPath, Logger("App", log)).start({folder / "gone.flac"}); });
        QCOMPARE(outcome, SingleInstance::Outcome::refused);
    }

    void aLeftOverSocketIsTakenOver() {
        // A socket file whose listener is gone (as after a crash): bound, never listened on, closed.
        const std::filesystem::path stale = folder / "stale";
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, stale.c_str(), sizeof address.sun_path - 1);
        QCOMPARE(::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(descriptor);
        QVERIFY(std::filesystem::exists(stale));

        SingleInstance next(QString::fromStdString(stale.string()), Logger("App", log));
        QCOMPARE(next.start({song}, std::chrono::milliseconds(500)), SingleInstance::Outcome::primary);
    }

    void withoutASocketPathTheProgramRunsOnItsOwn() {
        SingleInstance alone(QString(), Logger("App", log));
        QCOMPARE(alone.start({song}), SingleInstance::Outcome::unavailable);
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTests)
#include "SingleInstanceTests.moc"
