/*
 * Lets one process own a D-Bus name and turns later launches into method calls to that owner. On
 * the sending side, start and startComparing build the call, and ownOrHandOver either takes the
 * name or sends the call and reports the outcome. On the receiving side, handleMessage checks
 * member and signature, the URIs are decoded, and the caller is answered before filesReceived or
 * comparisonReceived is emitted. Connect those signals before calls can be dispatched: an emission
 * with nothing connected is lost although the caller was told it succeeded.
 */
#include "Tonaro/Application/SingleInstance.h"

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusReply>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>

#include <unistd.h>

#include <system_error>

namespace tonaro {

namespace {

const QString openMember = QStringLiteral("Open");
const QString activateMember = QStringLiteral("Activate");
const QString activateActionMember = QStringLiteral("ActivateAction");

// The signature each member of org.freedesktop.Application takes; empty for other members.
QString expectedSignature(const QString& member) {
    if (member == openMember)
        return QStringLiteral("asa{sv}");
    if (member == activateMember)
        return QStringLiteral("a{sv}");
    if (member == activateActionMember)
        return QStringLiteral("sava{sv}");
    return {};
}

// A path as people read it in a message (bytes that are not UTF-8 become replacement characters).
QString shown(const std::filesystem::path& file) {
    return QString::fromUtf8(file.native().data(), static_cast<qsizetype>(file.native().size()));
}

// Holds either a file or a refusal, never both; the refusal text ends up in the log and in the
// error reply.
struct Decoded {
    std::optional<std::filesystem::path> file;
    QString refusal; // why, when there is no file
};

// The path a file:// URI names, from its percent-decoded bytes (QUrl would turn bytes that are not UTF-8
// into replacement characters). The URI must hold an absolute local path; the file must be a readable
// regular file or folder.
Decoded decode(const QString& uri) {
    const QByteArray text = uri.toUtf8();
    const QByteArray scheme = "file://";
    const qsizetype pathStart = text.startsWith(scheme) ? text.indexOf('/', scheme.size()) : -1;
    const QByteArray host = pathStart < 0 ? QByteArray() : text.mid(scheme.size(), pathStart - scheme.size());
    const QByteArray bytes = pathStart < 0 ? QByteArray() : QByteArray::fromPercentEncoding(text.mid(pathStart));
    // The NUL test runs on the decoded bytes, so it catches %00 too; a NUL would cut the path
    // short in the access call below.
    if (pathStart < 0 || !(host.isEmpty() || host == "localhost") || bytes.contains('\0'))
        return {std::nullopt, QStringLiteral("no es un URI file:// con una ruta absoluta: «%1»").arg(uri)};

    std::filesystem::path file(bytes.toStdString());
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    // Tested before error, because a missing file can set error as well and would then be reported
    // as unreadable. The status follows symbolic links, so a link is judged by its target.
    if (status.type() == std::filesystem::file_type::not_found)
        return {std::nullopt, QStringLiteral("no existe «%1»").arg(shown(file))};
    if (error)
        return {std::nullopt, QStringLiteral("no se puede leer «%1»").arg(shown(file))};
    const bool folder = std::filesystem::is_directory(status);
    if (!folder && !std::filesystem::is_regular_file(status))
        return {std::nullopt, QStringLiteral("no es un archivo ni una carpeta: «%1»").arg(shown(file))};
    // A folder is read by listing it, which takes both permissions.
    if (::access(file.c_str(), folder ? R_OK | X_OK : R_OK) != 0)
        return {std::nullopt, QStringLiteral("no se puede leer «%1»").arg(shown(file))};
    return {std::move(file), {}};
}

} // namespace

SingleInstance::SingleInstance(QDBusConnection bus, Logger logger, QObject* parent)
    : QDBusVirtualObject(parent), bus_(std::move(bus)), logger_(std::move(logger)) {}

// Undoes ownName in reverse: the name goes first, so that nobody finds it owned with no object
// behind it. A launch that never owned the name has nothing to undo, since ownName already removed
// the object.
SingleInstance::~SingleInstance() {
    if (!ownsName_)
        return;
    bus_.unregisterService(QString::fromLatin1(serviceName));
    bus_.unregisterObject(QString::fromLatin1(objectPath));
}

QString SingleInstance::fileURI(const std::filesystem::path& file) {
    const QByteArray bytes(file.native().data(), static_cast<qsizetype>(file.native().size()));
    return QStringLiteral("file://") + QString::fromLatin1(bytes.toPercentEncoding("/"));
}

// The call is built before it is known whether it will be needed. Without files it is Activate,
// which only asks the owner to come forward.
SingleInstance::Outcome SingleInstance::start(const std::vector<std::filesystem::path>& files,
                                              std::chrono::milliseconds timeout) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
                                       QString::fromLatin1(interfaceName), files.empty() ? activateMember : openMember);
    if (files.empty()) {
        call << QVariantMap();
    } else {
        QStringList uris;
        for (const std::filesystem::path& file : files)
            uris << fileURI(file);
        call << uris << QVariantMap();
    }
    return ownOrHandOver(call, timeout);
}

SingleInstance::Outcome SingleInstance::startComparing(const std::filesystem::path& first,
                                                       const std::filesystem::path& second,
                                                       std::chrono::milliseconds timeout) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
                                       QString::fromLatin1(interfaceName), activateActionMember);
    // The arguments must marshal to "sava{sv}", the signature handleMessage demands. The two URIs
    // travel as one list inside one parameter, with the first file first.
    call << QString::fromLatin1(compareAction)
         << QVariantList{QVariant::fromValue(QDBusVariant(QStringList{fileURI(first), fileURI(second)}))}
         << QVariantMap();
    return ownOrHandOver(call, timeout);
}

SingleInstance::Outcome SingleInstance::ownOrHandOver(const QDBusMessage& call, std::chrono::milliseconds timeout) {
    if (!bus_.isConnected() || !bus_.interface())
        return Outcome::unavailable;
    // Owning the name is atomic on the bus: of two launches at once, one owns it and the other hands over.
    // The owner may end between the two steps; then this launch tries once more to own the name.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A false answer does not tell why the name was not obtained; the reply to the call below
        // settles that.
        if (ownName())
            return Outcome::primary;
        // An empty result means that the name had no owner, the one case worth another attempt.
        // Any other reply is final.
        if (std::optional<Outcome> outcome = handOver(call, timeout))
            return *outcome;
    }
    return Outcome::unavailable;
}

bool SingleInstance::ownName() {
    const QString path = QString::fromLatin1(objectPath);
    // The object is there before the name, so that a launch that sees the name owned can call at once.
    if (!bus_.registerVirtualObject(path, this))
        return false;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus_.interface()->registerService(QString::fromLatin1(serviceName), QDBusConnectionInterface::DontQueueService,
                                          QDBusConnectionInterface::DontAllowReplacement);
    // With DontQueueService the bus does not put this launch in line for the name, so anything but
    // ServiceRegistered counts as not owning it.
    ownsName_ = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
    // Frees the path, so that a second attempt can register the object again.
    if (!ownsName_)
        bus_.unregisterObject(path);
    return ownsName_;
}

std::optional<SingleInstance::Outcome>
SingleInstance::handOver(QDBusMessage call, std::chrono::milliseconds timeout) {
    // A name without an owner must not start another instance through the bus.
    call.setAutoStartService(false);
    // Blocks the calling thread for at most the timeout.
    const QDBusMessage reply = bus_.call(call, QDBus::Block, static_cast<int>(timeout.count()));
    if (reply.type() == QDBusMessage::ReplyMessage)
        return Outcome::handedOver;
    if (QDBusError(reply).type() == QDBusError::ServiceUnknown ||
        reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return std::nullopt;
    if (reply.errorName() == QLatin1String(refusedError))
        return Outcome::refused;
    // No answer, or an owner that does not speak the interface: this launch does without it.
    return Outcome::unavailable;
}

// The argument types listed here must stay in step with expectedSignature, which is what incoming
// calls are checked against.
QString SingleInstance::introspect(const QString&) const {
    return QStringLiteral(R"(<interface name="org.freedesktop.Application">
  <method name="Activate">
    <arg type="a{sv}" name="platform_data" direction="in"/>
  </method>
  <method name="Open">
    <arg type="as" name="uris" direction="in"/>
    <arg type="a{sv}" name="platform_data" direction="in"/>
  </method>
  <method name="ActivateAction">
    <arg type="s" name="action_name" direction="in"/>
    <arg type="av" name="parameter" direction="in"/>
    <arg type="a{sv}" name="platform_data" direction="in"/>
  </method>
</interface>
)");
}

// Returning true tells Qt that the message has been dealt with, so each path that does so also
// answers a caller that wants a reply. Returning false leaves the message to Qt.
bool SingleInstance::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    const QString interface = message.interface();
    // Introspection, properties and ping are Qt's to answer.
    if (message.type() != QDBusMessage::MethodCallMessage ||
        interface.startsWith(QLatin1String("org.freedesktop.DBus.")))
        return false;

    const QString member = message.member();
    // D-Bus lets a method call omit its interface, so an empty one is accepted and the member name
    // alone decides.
    const QString expected =
        interface.isEmpty() || interface == QLatin1String(interfaceName) ? expectedSignature(member) : QString();
    if (expected.isEmpty()) {
        refuse(message, connection, QDBusError::errorString(QDBusError::UnknownMethod),
               QStringLiteral("método desconocido «%1.%2»").arg(interface, member));
    } else if (message.signature() != expected) {
        // Checked before dispatch, because open and activateAction pick their arguments by
        // position and rely on these types.
        refuse(message, connection, QDBusError::errorString(QDBusError::InvalidArgs),
               QStringLiteral("%1 con argumentos «%2» en lugar de «%3»").arg(member, message.signature(), expected));
    } else if (member == activateActionMember) {
        activateAction(message, connection);
    } else if (member == openMember) {
        open(message, connection);
    } else {
        if (message.isReplyRequired())
            connection.send(message.createReply());
        // An empty list means there is nothing to open, just a request to come forward.
        emit filesReceived({});
    }
    return true;
}

// All or nothing: the first URI that fails to decode refuses the whole batch, and no signal is
// emitted for the files before it. An empty URI list passes and has the same effect as Activate.
void SingleInstance::open(const QDBusMessage& message, const QDBusConnection& connection) {
    std::vector<std::filesystem::path> files;
    for (const QString& uri : message.arguments().value(0).toStringList()) {
        Decoded decoded = decode(uri);
        if (!decoded.file)
            return refuse(message, connection, QString::fromLatin1(refusedError), decoded.refusal);
        files.push_back(std::move(*decoded.file));
    }
    // Answered first, so that the launch that called ends while the files open.
    if (message.isReplyRequired())
        connection.send(message.createReply());
    emit filesReceived(files);
}

void SingleInstance::activateAction(const QDBusMessage& message, const QDBusConnection& connection) {
    const QString action = message.arguments().value(0).toString();
    if (action != QLatin1String(compareAction))
        return refuse(message, connection, QDBusError::errorString(QDBusError::NotSupported),
                      QStringLiteral("no hay tal acción: «%1»").arg(action));
    // The parameter list holds one variant: the two URIs.
    QVariantList parameter;
    if (const QVariant list = message.arguments().value(1); list.canConvert<QDBusArgument>())
        list.value<QDBusArgument>() >> parameter;
    // With no parameter, or more than one, the value stays invalid, no URIs are read from it and
    // the count check below refuses the call.
    QVariant value = parameter.size() == 1 ? parameter.first() : QVariant();
    // Removes one further variant wrapper if there is one, so both the wrapped and the bare list
    // are understood.
    if (value.canConvert<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    QStringList uris;
    // The list may still be a marshalled argument or already a QStringList. The signature is
    // checked before extraction, since reading another type as "as" would not give the URIs.
    if (value.canConvert<QDBusArgument>() && value.value<QDBusArgument>().currentSignature() == QLatin1String("as"))
        value.value<QDBusArgument>() >> uris;
    else if (value.metaType() == QMetaType::fromType<QStringList>())
        uris = value.toStringList();
    if (uris.size() != 2)
        return refuse(message, connection, QDBusError::errorString(QDBusError::InvalidArgs),
                      QStringLiteral("«compare» necesita los URI de dos archivos"));
    std::vector<std::filesystem::path> files;
    for (const QString& uri : uris) {
        Decoded decoded = decode(uri);
        if (!decoded.file)
            return refuse(message, connection, QString::fromLatin1(refusedError), decoded.refusal);
        // Needed because decode accepts folders, which Open allows but a comparison does not.
        if (std::filesystem::is_directory(*decoded.file))
            return refuse(message, connection, QString::fromLatin1(refusedError),
                          QStringLiteral("no se compara una carpeta: «%1»").arg(shown(*decoded.file)));
        files.push_back(std::move(*decoded.file));
    }
    if (message.isReplyRequired())
        connection.send(message.createReply());
    // The order of the URIs is kept: files[0] is the first argument the other launch gave to
    // startComparing.
    emit comparisonReceived(files[0], files[1]);
}

// Logs the reason and sends it back under the given error name. That name matters to the calling
// launch: its handOver turns refusedError into Outcome::refused, while the other names used here
// end as unavailable.
void SingleInstance::refuse(const QDBusMessage& message, const QDBusConnection& connection,
                            const QString& errorName, const QString& reason) {
    const bool handingOver = errorName == QLatin1String(refusedError);
    logger_.error(handingOver ? "Se ignora una entrega de archivos: %{public}s"
                              : "Se ignora una llamada por D-Bus: %{public}s",
                  {reason.toStdString()});
    if (message.isReplyRequired())
        connection.send(message.createErrorReply(errorName, reason));
}

} // namespace tonaro
