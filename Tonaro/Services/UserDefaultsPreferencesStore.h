#pragma once

#include "Tonaro/Services/PreferencesStoring.h"
#include "TonaroDomain/Logger.h"

#include <QSettings>
#include <memory>

namespace tonaro {

// Keeps the preferences as compact JSON bytes under "userPreferences.v1" in a QSettings store. A missing
// record gives the factory record silently; a corrupt one gives the factory record and one error line, and
// stays stored until the next save replaces it.
class UserDefaultsPreferencesStore final : public PreferencesStoring {
  public:
    static constexpr const char* key = "userPreferences.v1";

    // The user's own store: the XDG config folder, tonaro/org.tonaro.Tonaro.conf.
    static std::shared_ptr<QSettings> standardDefaults();

    explicit UserDefaultsPreferencesStore(std::shared_ptr<QSettings> defaults = standardDefaults(),
                                          Logger logger = Logger("Preferences"));

    UserPreferences load() override;
    void save(const UserPreferences& preferences) override;

  private:
    std::shared_ptr<QSettings> defaults_;
    Logger logger_;
};

} // namespace tonaro
