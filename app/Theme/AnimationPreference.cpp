#include "AnimationPreference.h"

#include "Tonaro/Services/SettingsPreferencesStore.h"

namespace tonaro {

AnimationPreference::AnimationPreference(QObject* parent)
    : AnimationPreference(SettingsPreferencesStore::standardSettings(), parent) {}

AnimationPreference::AnimationPreference(std::shared_ptr<QSettings> settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)) {
    const QVariant stored = settings_->value(QLatin1String(key));
    // Anything but a stored false (or "false" read back from the file) leaves the animations on.
    enabled_ = !stored.isValid() || stored.toBool();
}

void AnimationPreference::setEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    settings_->setValue(QLatin1String(key), enabled);
    settings_->sync();
    emit enabledChanged();
}

} // namespace tonaro
