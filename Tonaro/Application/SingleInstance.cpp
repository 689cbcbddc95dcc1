#include "Tonaro/Application/SingleInstance.h"

#include "Tonaro/Application/HandOverMessage.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace tonaro {

namespace {

// The folder exists, is ours and nobody else may enter it (made so when it is ours).
bool isPrivateFolder(const QByteArray& folder) {
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat status {};
    if (::lstat(folder.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
        return false;
    if ((status.st_mode & 0077) != 0 && ::chmod(folder.constData(), 0700) != 0)
        return false;
    return true;
}

// The peer's user, from the kernel: only this user may hand files over.
bool isSameUser(const QLocalSocket& socket) {
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials,
                     &size) != 0)
        return false;
    return credentials.uid == ::getuid();
}

} // namespace

QString SingleInstance::standardSocketPath() {
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QDir::isAbsolutePath(runtime))
        runtime = QDir::tempPath();
    const QString folder = runtime + QStringLiteral("/org.tonaro.Tonaro");
    if (!isPrivateFolder(QFile::encodeName(folder)))
        return {};
    return folder + QStringLiteral("/instance");
}

SingleInstance::SingleInstance(QString socketPath, Logger logger, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)), logger_(std::move(logger)) {}

SingleInstance::~SingleInstance() = default;

SingleInstance::Outcome SingleInstance::start(const std::vector<std::filesystem::path>& files,
                                              std::chrono::milliseconds timeout) {
    if (socketPath_.isEmpty())
        return Outcome::unavailable;
    if (std::optional<Outcome> outcome = handOver(files, timeout))
        return *outcome;
    if (listen())
        return Outcome::primary;
    // Another launch may have started listening meanwhile; if nobody answers, the socket is left over.
    if (std::optional<Outcome> outcome = handOver(files, timeout))
        return *outcome;
    QLocalServer::removeServer(socketPath_);
    return listen() ? Outcome::primary : Outcome::unavailable;
}

std::optional<SingleInstance::Outcome>
SingleInstance::handOver(const std::vector<std::filesystem::path>& files, std::chrono::milliseconds timeout) {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(static_cast<int>(timeout.count())))
        return std::nullopt;
    socket.write(HandOverMessage::encode(files));
    if (!socket.waitForBytesWritten(static_cast<int>(timeout.count())))
        return Outcome::refused;
    if (!socket.waitForReadyRead(static_cast<int>(timeout.count())))
        return Outcome::refused;
    return socket.read(1) == QByteArray(1, acknowledged) ? Outcome::handedOver : Outcome::refused;
}

bool SingleInstance::listen() {
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath_))
        return false;
    connect(server.get(), &QLocalServer::newConnection, this, &SingleInstance::accept);
    server_ = std::move(server);
    return true;
}

void SingleInstance::accept() {
    while (QLocalSocket* connection = server_->nextPendingConnection()) {
        connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
        if (!isSameUser(*connection)) {
            logger_.error("Se ignora una entrega de archivos de otro usuario");
            connection->abort();
            continue;
        }
        // The bytes received so far live with the connection (a child of the server).
        auto received = std::make_shared<QByteArray>();
        auto refuse = [this, connection](std::string_view reason) {
            logger_.error("Se ignora una entrega de archivos: %{public}s", {reason});
            connection->write(QByteArray(1, refusedAnswer));
            connection->flush();
            connection->disconnectFromServer();
        };
        QTimer::singleShot(messageTimeout, connection, [connection, received, refuse] {
            if (connection->state() == QLocalSocket::ConnectedState &&
                HandOverMessage::read(*received).status == HandOverMessage::Status::incomplete)
                refuse("mensaje incompleto");
        });
        connect(connection, &QLocalSocket::readyRead, connection, [this, connection, received, refuse] {
            received->append(connection->readAll());
            const HandOverMessage::Reading reading = HandOverMessage::read(*received);
            if (reading.status == HandOverMessage::Status::incomplete)
                return;
            if (reading.status == HandOverMessage::Status::malformed)
                return refuse("mensaje mal formado");
            const auto missing =
                std::find_if(reading.files.begin(), reading.files.end(), [](const auto& file) {
                    std::error_code error;
                    return !std::filesystem::exists(file, error);
                });
            if (missing != reading.files.end())
                return refuse("no existe " + missing->string());
            // The paths stay raw bytes: a file name that is not valid UTF-8 must still reach its file.
            const std::vector<std::filesystem::path> files = reading.files;
            connection->write(QByteArray(1, acknowledged));
            connection->flush();
            connection->disconnectFromServer();
            emit filesReceived(files);
        });
    }
}

} // namespace tonaro
