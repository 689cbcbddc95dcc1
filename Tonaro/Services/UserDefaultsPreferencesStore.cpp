#include "Tonaro/Services/UserDefaultsPreferencesStore.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace tonaro {

std::shared_ptr<QSettings> UserDefaultsPreferencesStore::standardDefaults() {
    return std::make_shared<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("tonaro"), QStringLiteral("org.tonaro.Tonaro"));
}

UserDefaultsPreferencesStore::UserDefaultsPreferencesStore(std::shared_ptr<QSettings> defaults, Logger logger)
    : defaults_(std::move(defaults)), logger_(std::move(logger)) {}

UserPreferences UserDefaultsPreferencesStore::load() {
    QVariant stored = defaults_->value(QLatin1String(key));
    // Only binary data counts as a record; anything else (or nothing) means first launch.
    if (stored.typeId() != QMetaType::QByteArray)
        return {};
    QByteArray bytes = stored.toByteArray();
    try {
        return nlohmann::json::parse(bytes.constBegin(), bytes.constEnd()).get<UserPreferences>();
    } catch (const nlohmann::json::exception& error) {
        logger_.error("Preferencias corruptas, se usan las de fábrica: %{public}s", {error.what()});
        return {};
    }
}

void UserDefaultsPreferencesStore::save(const UserPreferences& preferences) {
    // JSON has no form for a level that is not a finite number: such a record cannot be encoded.
    if (!std::isfinite(preferences.decibelRange.upper) || !std::isfinite(preferences.decibelRange.lower)) {
        logger_.error("No se pudieron guardar las preferencias: %{public}s",
                      {"un límite de decibelios no es un número finito"});
        return;
    }
    std::string encoded = nlohmann::json(preferences).dump();
    defaults_->setValue(QLatin1String(key), QByteArray::fromStdString(encoded));
}

} // namespace tonaro
