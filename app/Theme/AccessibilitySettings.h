#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tonaro {

// The desktop's reduce-motion and reduce-transparency settings. The environment (TONARO_REDUCE_MOTION,
// TONARO_REDUCE_TRANSPARENCY set to 1 or 0) wins over the desktop; without it, motion is reduced when any of
// the desktop's switches asks for it: the settings portal's reduced-motion, GNOME's enable-animations, KDE's
// animation speed 0 (through the portal, or in kdeglobals on a KDE session). Without any answer, motion and
// transparency stay on. Changes the portal announces are followed while the program runs. The properties
// can be set afterwards (the component gallery shows both looks).
class AccessibilitySettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(bool reduceTransparency READ reduceTransparency WRITE setReduceTransparency NOTIFY
                   reduceTransparencyChanged)

  public:
    explicit AccessibilitySettings(QObject* parent = nullptr);

    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce);
    bool reduceTransparency() const { return m_reduceTransparency; }
    void setReduceTransparency(bool reduce);

    // "1" → true, "0" → false, anything else (or unset) → no answer.
    static std::optional<bool> environmentSwitch(const char* name);
    // The [KDE] AnimationDurationFactor of a kdeglobals file's text (0 turns animations off); no answer when
    // the key is missing or not a number.
    static std::optional<double> kdeAnimationDurationFactor(const QString& kdeglobals);
    // What this session's kdeglobals says, on a KDE session only (XDG_CURRENT_DESKTOP names KDE): true when
    // its animation speed is 0.
    static std::optional<bool> kdeglobalsReducesMotion();

  signals:
    void reduceMotionChanged();
    void reduceTransparencyChanged();

  private slots:
    void portalSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

  private:
    bool m_reduceMotion = false;
    bool m_reduceTransparency = false;
    bool m_motionFollowsDesktop = true;
    bool m_transparencyFollowsDesktop = true;
};

} // namespace tonaro
