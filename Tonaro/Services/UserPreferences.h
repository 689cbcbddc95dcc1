#pragma once

#include "TonaroDomain/DecibelRange.h"
#include "TonaroDomain/FFTSize.h"
#include "TonaroDomain/SpectrogramPalette.h"
#include "TonaroDomain/WindowFunction.h"

#include <nlohmann/json_fwd.hpp>

namespace tonaro {

// The display preferences kept between launches. The default value is the factory record.
struct UserPreferences {
    SpectrogramPalette palette = SpectrogramPalette::spectrum;
    WindowFunction window = WindowFunction::hann;
    FFTSize fftSize;
    DecibelRange decibelRange;
    bool usesLogarithmicFrequency = false;
    bool showsQualityPanel = true;
    bool showsBitrateMarks = false;

    friend bool operator==(const UserPreferences&, const UserPreferences&) = default;
};

// A JSON object with the seven keys "palette", "window", "fftSize", "decibelRange",
// "usesLogarithmicFrequency", "showsQualityPanel" and "showsBitrateMarks". Decoding requires the first six,
// reads a missing or non-boolean "showsBitrateMarks" (a record of an earlier version) as off, ignores other
// keys and throws
// nlohmann::json::exception for a missing key, a wrong type or an unknown name; numbers that no field can
// hold (a fractional or out-of-range transform size, a level beyond float) count as a wrong type. A value the
// controls cannot set is read as that field's default: a transform size outside FFTSize::allSizes(), or a
// level range that the DecibelRange constructor would change.
void to_json(nlohmann::json& json, const UserPreferences& preferences);
void from_json(const nlohmann::json& json, UserPreferences& preferences);

} // namespace tonaro
