#pragma once

#include "Tonaro/Services/UserPreferences.h"

namespace tonaro {

// Where the display preferences live between launches. Neither operation fails towards the caller.
class PreferencesStoring {
  public:
    virtual ~PreferencesStoring() = default;
    // The stored record, or the factory record when there is none or it cannot be read.
    virtual UserPreferences load() = 0;
    // Replaces the stored record with `preferences`.
    virtual void save(const UserPreferences& preferences) = 0;
};

} // namespace tonaro
