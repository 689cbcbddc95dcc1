/*
 * Builds level ranges and maps levels onto them; JSON loading goes through unclamped, so stored
 * bounds are taken over unadjusted.
 */
#include "TonaroDomain/DecibelRange.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace tonaro {

DecibelRange::DecibelRange(float upperDB, float lowerDB) {
    // Upper is settled first: at −190 or more it leaves room for the span above the floor, so
    // (−195, −300) becomes −190 and −200.
    upper = std::clamp(upperDB, floor + minimumSpan, ceiling);
    lower = std::max(lowerDB, floor);
    lower = std::min(lower, upper - minimumSpan);
}

DecibelRange DecibelRange::unclamped(float upperDB, float lowerDB) {
    DecibelRange range;
    range.upper = upperDB;
    range.lower = lowerDB;
    return range;
}

float DecibelRange::normalized(float value) const {
    float position = (value - lower) / (upper - lower);
    // Written as a negation so that NaN, as from 0 / 0 in an unclamped range with equal bounds,
    // also gives 0.
    if (!(position > 0.0f))
        return 0.0f;
    return std::min(position, 1.0f);
}

void to_json(nlohmann::json& json, const DecibelRange& range) {
    json = nlohmann::json{{"upper", range.upper}, {"lower", range.lower}};
}

void from_json(const nlohmann::json& json, DecibelRange& range) {
    range = DecibelRange::unclamped(json.at("upper").get<float>(), json.at("lower").get<float>());
}

} // namespace tonaro
