/*
 * Settles at construction whether motion and transparency are reduced, then follows the desktop's
 * changes. Each setting is resolved on its own: a valid environment value ends the search,
 * otherwise the settings portal is asked over D-Bus and, for motion, KDE's own file as well. The
 * helpers return an optional so that "no answer" stays distinct from "not reduced" until the last
 * step turns it into false. Later portal signals reach portalSettingChanged, which goes through
 * the public setters, so listeners hear only of real changes.
 */
#include "AccessibilitySettings.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QStandardPaths>
#include <QVariant>

namespace tonaro {

namespace {

constexpr auto portalService = "org.freedesktop.portal.Desktop";
constexpr auto portalPath = "/org/freedesktop/portal/desktop";
constexpr auto portalInterface = "org.freedesktop.portal.Settings";
// A missing or hung portal must not hold up the first window.
constexpr int portalTimeoutMilliseconds = 400;

// The portal keys that speak of motion: the freedesktop one (0 no preference, 1 reduced), GNOME's animation
// switch and KDE's animation speed.
constexpr auto appearanceNameSpace = "org.freedesktop.appearance";
constexpr auto gnomeNameSpace = "org.gnome.desktop.interface";
constexpr auto kdeNameSpace = "org.kde.kdeglobals.KDE";
constexpr auto reducedMotionKey = "reduced-motion";
constexpr auto enableAnimationsKey = "enable-animations";
constexpr auto animationFactorKey = "AnimationDurationFactor";

// The portal wraps values in one or two D-Bus variants (Read wraps twice, ReadOne once).
QVariant unwrapped(QVariant value) {
    // The exact type test ends the loop at the first value that is not itself a variant, so a
    // doubly wrapped 1 takes two turns and a bare 1 none.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

// Asks the bus whether the name has an owner now; a portal that could be started on demand but is
// not running counts as absent. A failed query yields false too.
bool portalAvailable() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(portalService).value();
}

std::optional<QVariant> readPortalSetting(const QString& nameSpace, const QString& key) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    for (const char* method : {"ReadOne", "Read"}) {
        QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, portalInterface, method);
        call << nameSpace << key;
        const QDBusMessage reply = bus.call(call, QDBus::Block, portalTimeoutMilliseconds);
        // An error or empty reply moves on from ReadOne to Read; the timeout applies to each call
        // separately.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            return unwrapped(reply.arguments().constFirst());
    }
    return std::nullopt;
}

// Must list the same pairs that desktopReducesMotion reads: a key missing here would be read at
// start but its changes ignored.
bool speaksOfMotion(const QString& nameSpace, const QString& key) {
    return (nameSpace == QLatin1String(appearanceNameSpace) && key == QLatin1String(reducedMotionKey)) ||
           (nameSpace == QLatin1String(gnomeNameSpace) && key == QLatin1String(enableAnimationsKey)) ||
           (nameSpace == QLatin1String(kdeNameSpace) && key == QLatin1String(animationFactorKey));
}

// One source's answer joins the others: any source asking for less motion wins.
void join(std::optional<bool>& answer, std::optional<bool> reduce) {
    // No answer leaves the joined one untouched. For example, none, then false, then true, then
    // false gives false, true, true.
    if (reduce)
        answer = answer.value_or(false) || *reduce;
}

std::optional<bool> desktopReducesMotion() {
    std::optional<bool> answer;
    if (portalAvailable()) {
        if (const auto reduced = readPortalSetting(appearanceNameSpace, reducedMotionKey))
            join(answer, reduced->toUInt() == 1);
        if (const auto animations = readPortalSetting(gnomeNameSpace, enableAnimationsKey))
            join(answer, !animations->toBool());
        if (const auto factor = readPortalSetting(kdeNameSpace, animationFactorKey)) {
            // A failed conversion also returns 0, which would pass for animations turned off, so
            // the flag is checked first.
            bool isNumber = false;
            const double value = factor->toDouble(&isNumber);
            if (isNumber)
                join(answer, value == 0);
        }
    }
    // Outside the portal branch, so the file still counts when no portal runs.
    join(answer, AccessibilitySettings::kdeglobalsReducesMotion());
    return answer;
}

std::optional<bool> portalReducesTransparency() {
    // A desktop asking for higher contrast gets opaque panels.
    if (!portalAvailable())
        return std::nullopt;
    // Only 1 asks for opaque panels; another stored value is still an answer, namely false.
    if (const auto contrast = readPortalSetting(appearanceNameSpace, "contrast"))
        return contrast->toUInt() == 1;
    return std::nullopt;
}

} // namespace

AccessibilitySettings::AccessibilitySettings(QObject* parent) : QObject(parent) {
    const std::optional<bool> motion = environmentSwitch("TONARO_REDUCE_MOTION");
    const std::optional<bool> transparency = environmentSwitch("TONARO_REDUCE_TRANSPARENCY");
    // These flags are set only here. The setters leave them alone, so a value set by hand lasts
    // until the desktop next announces a change to that setting.
    m_motionFollowsDesktop = !motion;
    m_transparencyFollowsDesktop = !transparency;
    m_reduceMotion = motion ? *motion : desktopReducesMotion().value_or(false);
    m_reduceTransparency = transparency ? *transparency : portalReducesTransparency().value_or(false);
    if (m_motionFollowsDesktop || m_transparencyFollowsDesktop) {
        // The slot is matched by its text at run time: renaming portalSettingChanged or altering
        // its parameters without changing this string still compiles, but the connection fails.
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected())
            bus.connect(portalService, portalPath, portalInterface, "SettingChanged", this,
                        SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    }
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

void AccessibilitySettings::portalSettingChanged(const QString& nameSpace, const QString& key,
                                                 const QDBusVariant& value) {
    // The motion answer joins several keys, so it is read again whole.
    if (m_motionFollowsDesktop && speaksOfMotion(nameSpace, key))
        setReduceMotion(desktopReducesMotion().value_or(false));
    // Contrast is a single key, so the value carried by the signal is enough and the portal is not
    // asked again.
    if (m_transparencyFollowsDesktop && nameSpace == QLatin1String(appearanceNameSpace) &&
        key == QLatin1String("contrast"))
        setReduceTransparency(unwrapped(value.variant()).toUInt() == 1);
}

std::optional<bool> AccessibilitySettings::environmentSwitch(const char* name) {
    const QByteArray value = qgetenv(name).trimmed();
    if (value == "1")
        return true;
    if (value == "0")
        return false;
    return std::nullopt;
}

std::optional<double> AccessibilitySettings::kdeAnimationDurationFactor(const QString& kdeglobals) {
    bool inKDEGroup = false;
    std::optional<double> factor;
    for (const QStringView rawLine : QStringView(kdeglobals).split(u'\n')) {
        const QStringView line = rawLine.trimmed();
        if (line.startsWith(u'[')) {
            // Any other header, nested ones such as [KDE][x] included, closes the group.
            inKDEGroup = line == u"[KDE]";
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // The test for a missing equals sign must come before first(), which does not accept -1.
        if (!inKDEGroup || equals < 0 || line.first(equals).trimmed() != u"AnimationDurationFactor")
            continue;
        bool isNumber = false;
        const double value = line.sliced(equals + 1).trimmed().toDouble(&isNumber);
        // The last line of the key counts, as it does for the desktop's own reader.
        factor = isNumber ? std::optional<double>(value) : std::nullopt;
    }
    return factor;
}

std::optional<bool> AccessibilitySettings::kdeglobalsReducesMotion() {
    // The variable is a colon-separated list, so a value like "a:KDE" matches while "KDEx" does
    // not.
    if (!qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':').contains(QLatin1String("KDE")))
        return std::nullopt;
    QFile file(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/kdeglobals"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    const std::optional<double> factor = kdeAnimationDurationFactor(QString::fromUtf8(file.readAll()));
    if (!factor)
        return std::nullopt;
    // Only exactly 0 reduces motion; a sped-up 0.5 answers false.
    return *factor == 0;
}

} // namespace tonaro
