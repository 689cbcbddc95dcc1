#include "Tonaro/Services/SettingsPreferencesStore.h"

#include "Tonaro/Services/NonRegularFile.h"

#include <QStandardPaths>

#include <cmath>
#include <nlohmann/json.hpp>

namespace tonaro {

QString SettingsPreferencesStore::standardPath() {
    // Where QSettings puts the user scope of organisation "tonaro", application "org.tonaro.Tonaro".
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tonaro/org.tonaro.Tonaro.conf");
}

std::shared_ptr<QSettings> SettingsPreferencesStore::settingsFile(const QString& path, const Logger& logger) {
    // QSettings reads its file when it is created and takes the lock file on every save.
    for (const QString& examined : {path, path + QStringLiteral(".lock")}) {
        if (const auto kind = nonRegularFileKind(examined)) {
            logger.error(
                "No se usan las preferencias guardadas: %{public}s no es un archivo normal (%{public}s); "
                "no se lee ni se reemplaza",
                {examined.toStdString(), kind->toStdString()});
            return nullptr;
        }
    }
    return std::make_shared<QSettings>(path, QSettings::NativeFormat);
}

std::shared_ptr<QSettings> SettingsPreferencesStore::standardSettings(const Logger& logger) {
    return settingsFile(standardPath(), logger);
}

SettingsPreferencesStore::SettingsPreferencesStore(std::shared_ptr<QSettings> settings, Logger logger)
    : settings_(std::move(settings)), logger_(std::move(logger)) {}

UserPreferences SettingsPreferencesStore::load() {
    if (!settings_)
        return {};
    QVariant stored = settings_->value(QLatin1String(key));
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

void SettingsPreferencesStore::save(const UserPreferences& preferences) {
    if (!settings_)
        return;
    // JSON has no form for a level that is not a finite number: such a record cannot be encoded.
    if (!std::isfinite(preferences.decibelRange.upper) || !std::isfinite(preferences.decibelRange.lower)) {
        logger_.error("No se pudieron guardar las preferencias: %{public}s",
                      {"un límite de decibelios no es un número finito"});
        return;
    }
    std::string encoded = nlohmann::json(preferences).dump();
    settings_->setValue(QLatin1String(key), QByteArray::fromStdString(encoded));
}

} // namespace tonaro
