/*
 * Carries out the library's desktop requests through the session bus and the clipboard. Revealing
 * files sends one asynchronous call for all paths; opening their folders is the fallback both when
 * the bus is not connected and when the call returns an error.
 */
#include "app/Screens/Library/FreedesktopDesktopActions.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

namespace tonaro {

void FreedesktopDesktopActions::revealInFileBrowser(const QStringList& paths) {
    if (paths.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openContainingFolders(paths);
        return;
    }
    QStringList uris;
    // ShowItems expects URIs, and full encoding keeps spaces and non-ASCII characters in file
    // names valid.
    for (const QString& path : paths)
        uris.append(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The second argument is the startup id; the method's signature requires it even when there is
    // none to pass.
    message << uris << QString();
    // The watcher deletes itself once the answer (or the error of a missing file browser) arrives.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), qApp);
    // The paths are captured by value because this function has returned by the time the answer
    // arrives.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [paths](QDBusPendingCallWatcher* call) {
        if (call->isError())
            openContainingFolders(paths);
        call->deleteLater();
    });
}

void FreedesktopDesktopActions::copyToClipboard(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

void FreedesktopDesktopActions::openContainingFolders(const QStringList& paths) {
    QStringList folders;
    for (const QString& path : paths) {
        const QString folder = QFileInfo(path).absolutePath();
        // For /m/a.flac, /m/b.flac and /n/c.flac this opens /m once, then /n.
        if (!folders.contains(folder))
            folders.append(folder);
    }
    for (const QString& folder : folders)
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace tonaro
