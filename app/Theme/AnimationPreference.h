#pragma once

#include <QObject>
#include <QSettings>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tonaro {

// The user's "Animaciones" switch (Visualización menu): off, every component stands still as under the
// desktop's reduced motion. Kept between launches under its own key in the user's settings file; on when
// nothing is stored.
class AnimationPreference : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)

  public:
    static constexpr const char* key = "animations/enabled";

    // Over the user's own settings file.
    explicit AnimationPreference(QObject* parent = nullptr);
    explicit AnimationPreference(std::shared_ptr<QSettings> settings, QObject* parent = nullptr);

    bool enabled() const { return enabled_; }
    // Stores the new state at once.
    void setEnabled(bool enabled);

  signals:
    void enabledChanged();

  private:
    std::shared_ptr<QSettings> settings_;
    bool enabled_ = true;
};

} // namespace tonaro
