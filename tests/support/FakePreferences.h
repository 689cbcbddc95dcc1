#pragma once

#include "Tonaro/Services/PreferencesStoring.h"

#include <vector>

namespace tonaro::testing {

// Preferences kept in memory: load gives `stored` (the defaults until a test or a save changes it), and every
// save is also recorded in `saved`.
class FakePreferences : public PreferencesStoring {
  public:
    UserPreferences load() override { return stored; }
    void save(const UserPreferences& preferences) override {
        stored = preferences;
        saved.push_back(preferences);
    }

    UserPreferences stored;
    std::vector<UserPreferences> saved;
};

} // namespace tonaro::testing
