/*
 * Limits a spectrogram's column count to its memory budget and maps the settings to and from JSON.
 * The time range is optional in both directions: left out when unset, and read as unset when
 * absent or null.
 */
#include "TonaroDomain/SpectrogramSettings.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace tonaro {

// With 2049 bins, 8388608 / 2049 allows 4094 columns, slightly fewer than the default 4096.
// Raising the bins to at least 1 avoids a division by zero.
int64_t SpectrogramSettings::effectiveMaximumColumnCount() const {
    int64_t bins = std::max<int64_t>(fftSize.binCount(), 1);
    return std::max<int64_t>(1, std::min(maximumColumnCount, maximumValueCount / bins));
}

void to_json(nlohmann::json& json, const SpectrogramSettings& settings) {
    json = nlohmann::json{{"fftSize", settings.fftSize},
                          {"window", settings.window},
                          {"channel", settings.channel},
                          {"streamIndex", settings.streamIndex},
                          {"maximumColumnCount", settings.maximumColumnCount}};
    if (settings.timeRange)
        json["timeRange"] = nlohmann::json::array({settings.timeRange->lower, settings.timeRange->upper});
}

void from_json(const nlohmann::json& json, SpectrogramSettings& settings) {
    // at throws when a key is missing, and fields read before that keep their new values.
    settings.fftSize = json.at("fftSize").get<FFTSize>();
    settings.window = json.at("window").get<WindowFunction>();
    settings.channel = json.at("channel").get<ChannelSelection>();
    settings.streamIndex = json.at("streamIndex").get<int64_t>();
    settings.maximumColumnCount = json.at("maximumColumnCount").get<int64_t>();
    // Clears a range left in a reused object.
    settings.timeRange.reset();
    if (auto found = json.find("timeRange"); found != json.end() && !found->is_null()) {
        const auto& bounds = *found;
        // The size is tested before the elements are read; equal bounds are accepted.
        if (!bounds.is_array() || bounds.size() != 2 || bounds[0].get<double>() > bounds[1].get<double>())
            throw nlohmann::json::other_error::create(501, "timeRange must be [lower, upper] with lower ≤ upper", &json);
        settings.timeRange = TimeRange{bounds[0].get<double>(), bounds[1].get<double>()};
    }
}

} // namespace tonaro
