#pragma once

#include "TonaroDomain/ChannelSelection.h"
#include "TonaroDomain/FFTSize.h"
#include "TonaroDomain/WindowFunction.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace tonaro {

// A closed range of seconds within a file.
struct TimeRange {
    double lower = 0.0;
    double upper = 0.0;
    friend bool operator==(const TimeRange&, const TimeRange&) = default;
};

// Everything the engine needs to know to compute one spectrogram.
struct SpectrogramSettings {
    static constexpr int64_t defaultMaximumColumnCount = 4096;
    // Largest columns × bins that one spectrogram may hold (2^23).
    static constexpr int64_t maximumValueCount = 8388608;

    FFTSize fftSize;
    WindowFunction window = WindowFunction::hann;
    ChannelSelection channel;
    int64_t streamIndex = 0;
    int64_t maximumColumnCount = defaultMaximumColumnCount;
    std::optional<TimeRange> timeRange;

    // max(1, min(maximumColumnCount, maximumValueCount / binCount)).
    int64_t effectiveMaximumColumnCount() const;

    friend bool operator==(const SpectrogramSettings&, const SpectrogramSettings&) = default;
};

void to_json(nlohmann::json& json, const SpectrogramSettings& settings);
void from_json(const nlohmann::json& json, SpectrogramSettings& settings);

} // namespace tonaro
