#pragma once

#include <nlohmann/json_fwd.hpp>

namespace tonaro {

// Displayed level range in dB relative to full scale. The constructor keeps upper in −190…0, lower at or above
// −200 and at least 10 dB below upper; JSON decoding keeps the stored numbers as they are.
struct DecibelRange {
    static constexpr float floor = -200.0f;
    static constexpr float ceiling = 0.0f;
    static constexpr float minimumSpan = 10.0f;

    float upper = 0.0f;
    float lower = -120.0f;

    DecibelRange() = default;
    DecibelRange(float upperDB, float lowerDB);
    static DecibelRange unclamped(float upperDB, float lowerDB);

    float span() const { return upper - lower; }
    DecibelRange shiftingUpper(float delta) const { return DecibelRange(upper + delta, lower); }
    DecibelRange shiftingLower(float delta) const { return DecibelRange(upper, lower + delta); }
    // (value − lower) / (upper − lower), clamped into 0…1.
    float normalized(float value) const;

    friend bool operator==(const DecibelRange&, const DecibelRange&) = default;
};

void to_json(nlohmann::json& json, const DecibelRange& range);
void from_json(const nlohmann::json& json, DecibelRange& range);

} // namespace tonaro
