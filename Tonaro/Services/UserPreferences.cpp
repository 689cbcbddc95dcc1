#include "Tonaro/Services/UserPreferences.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace tonaro {

namespace {

// Rejects numbers whose conversion to the field's type would not be exact (or would be undefined).
void requireFloat(const nlohmann::json& json, const char* key) {
    const auto& value = json.at(key);
    if (!value.is_number() || !(std::abs(value.get<double>()) <= std::numeric_limits<float>::max()))
        throw nlohmann::json::type_error::create(
            302, std::string("\"") + key + "\" is not a representable level", &value);
}

} // namespace

void to_json(nlohmann::json& json, const UserPreferences& preferences) {
    json = nlohmann::json{{"palette", preferences.palette},
                          {"window", preferences.window},
                          {"fftSize", preferences.fftSize},
                          {"decibelRange", preferences.decibelRange},
                          {"usesLogarithmicFrequency", preferences.usesLogarithmicFrequency},
                          {"showsQualityPanel", preferences.showsQualityPanel},
                          {"showsBitrateMarks", preferences.showsBitrateMarks}};
}

void from_json(const nlohmann::json& json, UserPreferences& preferences) {
    if (!json.is_object())
        throw nlohmann::json::type_error::create(302, "preferences are not a JSON object", &json);
    UserPreferences decoded;
    decoded.palette = json.at("palette").get<SpectrogramPalette>();
    decoded.window = json.at("window").get<WindowFunction>();
    const auto& log2 = json.at("fftSize").at("log2");
    if (!log2.is_number_integer())
        throw nlohmann::json::type_error::create(302, "\"log2\" is not an integer", &log2);
    decoded.fftSize = json.at("fftSize").get<FFTSize>();
    const auto& range = json.at("decibelRange");
    requireFloat(range, "upper");
    requireFloat(range, "lower");
    decoded.decibelRange = range.get<DecibelRange>();
    decoded.usesLogarithmicFrequency = json.at("usesLogarithmicFrequency").get<bool>();
    decoded.showsQualityPanel = json.at("showsQualityPanel").get<bool>();
    // Added after the first records were written: those, and a value no switch can set, read as off.
    const auto marks = json.find("showsBitrateMarks");
    decoded.showsBitrateMarks = marks != json.end() && marks->is_boolean() && marks->get<bool>();
    // A value that no control can set would make every analysis fail or show nonsense, and would be saved
    // back as it is: it is read as its default instead.
    if (decoded.fftSize.log2 < FFTSize::minimumLog2 || decoded.fftSize.log2 > FFTSize::maximumLog2)
        decoded.fftSize = FFTSize();
    if (!(DecibelRange(decoded.decibelRange.upper, decoded.decibelRange.lower) == decoded.decibelRange))
        decoded.decibelRange = DecibelRange();
    preferences = decoded;
}

} // namespace tonaro
