#pragma once

#include "Tonaro/Services/PreferencesStoring.h"
#include "TonaroDomain/Logger.h"

#include <QSettings>
#include <memory>

namespace tonaro {

// Keeps the preferences as compact JSON bytes under "userPreferences.v1" in a QSettings store. A missing
// record gives the factory record silently; a corrupt one gives the factory record and one error line, and
// stays stored until the next save replaces it. Without a store (null) nothing is kept: every load gives the
// factory record and saving does nothing.
class SettingsPreferencesStore final : public PreferencesStoring {
  public:
    static constexpr const char* key = "userPreferences.v1";

    // The user's own settings file: the XDG config folder, tonaro/org.tonaro.Tonaro.conf.
    static QString standardPath();
    // The settings file at `path`. Null, with one error line, when something other than a regular file stands
    // there or at its lock file (path + ".lock"): a named pipe would hold up the program on its first read
    // and on every save, and such a file is neither read nor replaced.
    static std::shared_ptr<QSettings> settingsFile(const QString& path,
                                                   const Logger& logger = Logger("Preferences"));
    // settingsFile(standardPath()).
    static std::shared_ptr<QSettings> standardSettings(const Logger& logger = Logger("Preferences"));

    explicit SettingsPreferencesStore(std::shared_ptr<QSettings> settings = standardSettings(),
                                      Logger logger = Logger("Preferences"));

    UserPreferences load() override;
    void save(const UserPreferences& preferences) override;

  private:
    std::shared_ptr<QSettings> settings_;
    Logger logger_;
};

} // namespace tonaro
