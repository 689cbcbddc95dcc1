#include "app/Shell/PortalFileChooser.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QTest>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

using namespace tonaro;

namespace {

constexpr auto portalService = "org.freedesktop.portal.Desktop";
constexpr auto portalPath = "/org/freedesktop/portal/desktop";

// The portal's file chooser as the bus shows it: an object whose one property is its version.
class FakeFileChooser : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")
    Q_PROPERTY(uint version READ version)

  public:
    uint version() const { return 3; }
};

// A portal without a file chooser: only another interface answers.
class FakeSettings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
    Q_PROPERTY(uint version READ version)

  public:
    uint version() const { return 1; }
};

// The fake portal's process: "fileChooser", "settings" (no file chooser), or "hung" (a file chooser whose
// process never answers). Serves until it is ended.
int servePortal(int argc, char* argv[], const char* kind) {
    QCoreApplication application(argc, argv);
    std::unique_ptr<QObject> portal;
    if (std::strcmp(kind, "settings") == 0)
        portal = std::make_unique<FakeSettings>();
    else
        portal = std::make_unique<FakeFileChooser>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(portalPath, portal.get(), QDBusConnection::ExportAllProperties) ||
        !bus.registerService(portalService))
        return 1;
    if (std::strcmp(kind, "hung") == 0)
        std::this_thread::sleep_for(std::chrono::minutes(1));
    return application.exec();
}

} // namespace

// Whether the desktop portal offers a file chooser, asked over the session bus of dbus-run-session as the
// program asks before Qt starts; a fake portal answers from a process of its own.
class PortalFileChooserTests : public QObject {
    Q_OBJECT

    std::unique_ptr<QProcess> portal;

    void startPortal(const QString& kind) {
        portal = std::make_unique<QProcess>();
        portal->setProcessChannelMode(QProcess::ForwardedChannels);
        portal->start(QCoreApplication::applicationFilePath(), {"--fake-portal", kind});
        QVERIFY(portal->waitForStarted());
        QTRY_VERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(portalService));
    }

  private slots:
    void initTestCase() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "runs under dbus-run-session");
    }

    void cleanup() {
        if (portal) {
            portal->kill();
            portal->waitForFinished();
            portal.reset();
            QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(portalService));
        }
        qunsetenv(PortalFileChooser::themeVariable);
    }

    void withoutAPortalQtKeepsItsDialog() {
        QCOMPARE(PortalFileChooser::version(), 0u);
        QVERIFY(!PortalFileChooser::preferPortalTheme());
        QVERIFY(qEnvironmentVariableIsEmpty(PortalFileChooser::themeVariable));
    }

    void aPortalWithAFileChooserIsPreferred() {
        startPortal("fileChooser");
        QCOMPARE(PortalFileChooser::version(), 3u);
        QVERIFY(PortalFileChooser::preferPortalTheme());
        QCOMPARE(qgetenv(PortalFileChooser::themeVariable), QByteArray(PortalFileChooser::portalTheme));
    }

    void aThemeTheUserChoseStays() {
        startPortal("fileChooser");
        qputenv(PortalFileChooser::themeVariable, "gtk3");
        QVERIFY(!PortalFileChooser::preferPortalTheme());
        QCOMPARE(qgetenv(PortalFileChooser::themeVariable), QByteArray("gtk3"));
    }

    void aPortalWithoutAFileChooserIsNotUsed() {
        startPortal("settings");
        QCOMPARE(PortalFileChooser::version(), 0u);
        QVERIFY(!PortalFileChooser::preferPortalTheme());
        QVERIFY(qEnvironmentVariableIsEmpty(PortalFileChooser::themeVariable));
    }

    // A portal that hangs counts as absent once the time is up.
    void aPortalThatDoesNotAnswerIsNotUsed() {
        startPortal("hung");
        QCOMPARE(PortalFileChooser::version(std::chrono::milliseconds(200)), 0u);
    }

    void withoutASessionBusQtKeepsItsDialog() {
        const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        qputenv("XDG_RUNTIME_DIR", "/nonexistent");
        const unsigned version = PortalFileChooser::version();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        qputenv("XDG_RUNTIME_DIR", runtime);
        QCOMPARE(version, 0u);
    }
};

int main(int argc, char* argv[]) {
    if (argc == 3 && std::strcmp(argv[1], "--fake-portal") == 0)
        return servePortal(argc, argv, argv[2]);
    QCoreApplication application(argc, argv);
    PortalFileChooserTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "PortalFileChooserTests.moc"
