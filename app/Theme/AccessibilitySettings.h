#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tonaro {

// The desktop's reduce-motion and reduce-transparency settings, read once when the object is made: the
// environment (TONARO_REDUCE_MOTION, TONARO_REDUCE_TRANSPARENCY set to 1 or 0) wins over the settings portal
// on the session bus; without either, motion and transparency stay on. The properties can be set afterwards
// (the component gallery shows both looks).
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

  signals:
    void reduceMotionChanged();
    void reduceTransparencyChanged();

  private:
    bool m_reduceMotion = false;
    bool m_reduceTransparency = false;
};

} // namespace tonaro
