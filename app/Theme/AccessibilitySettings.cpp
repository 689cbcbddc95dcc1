#include "AccessibilitySettings.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

namespace tonaro {

namespace {

constexpr auto portalService = "org.freedesktop.portal.Desktop";
// A missing or hung portal must not hold up the first window.
constexpr int portalTimeoutMilliseconds = 400;

// The portal wraps values in one or two D-Bus variants (Read wraps twice, ReadOne once).
QVariant unwrapped(QVariant value) {
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

std::optional<QVariant> readPortalSetting(const QString& nameSpace, const QString& key) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(portalService).value())
        return std::nullopt;
    for (const char* method : {"ReadOne", "Read"}) {
        QDBusMessage call = QDBusMessage::createMethodCall(portalService, "/org/freedesktop/portal/desktop",
                                                           "org.freedesktop.portal.Settings", method);
        call << nameSpace << key;
        const QDBusMessage reply = bus.call(call, QDBus::Block, portalTimeoutMilliseconds);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            return unwrapped(reply.arguments().constFirst());
    }
    return std::nullopt;
}

std::optional<bool> portalReducesMotion() {
    // The freedesktop key (0 no preference, 1 reduced) first, then GNOME's animation switch.
    if (const auto reduced = readPortalSetting("org.freedesktop.appearance", "reduced-motion"))
        return reduced->toUInt() == 1;
    if (const auto animations = readPortalSetting("org.gnome.desktop.interface", "enable-animations"))
        return !animations->toBool();
    return std::nullopt;
}

std::optional<bool> portalReducesTransparency() {
    // A desktop asking for higher contrast gets opaque panels.
    if (const auto contrast = readPortalSetting("org.freedesktop.appearance", "contrast"))
        return contrast->toUInt() == 1;
    return std::nullopt;
}

// The environment's answer, else the portal's (asked only when needed), else off.
bool firstAnswer(std::optional<bool> environment, std::optional<bool> (*portal)()) {
    if (environment)
        return *environment;
    return portal().value_or(false);
}

} // namespace

AccessibilitySettings::AccessibilitySettings(QObject* parent) : QObject(parent) {
    m_reduceMotion = firstAnswer(environmentSwitch("TONARO_REDUCE_MOTION"), portalReducesMotion);
    m_reduceTransparency =
        firstAnswer(environmentSwitch("TONARO_REDUCE_TRANSPARENCY"), portalReducesTransparency);
}

void AccessibilitySettings::setReduceMotion(bool reduce) {
    if (reduce == m_reduceMotion)
        return;
    m_reduceMotion = reduce;
    emit reduceMotionChanged();
}

void AccessibilitySettings::setReduceTransparency(bool reduce) {
    if (reduce == m_reduceTransparency)
        return;
    m_reduceTransparency = reduce;
    emit reduceTransparencyChanged();
}

std::optional<bool> AccessibilitySettings::environmentSwitch(const char* name) {
    const QByteArray value = qgetenv(name).trimmed();
    if (value == "1")
        return true;
    if (value == "0")
        return false;
    return std::nullopt;
}

} // namespace tonaro
