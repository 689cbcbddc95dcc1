/*
 * Turns a place on the 0…1 scale into a colour by finding the two neighbouring stops in a fixed
 * table and mixing them channel by channel.
 */
#include "TonaroDomain/DifferencePalette.h"

#include <cmath>

namespace tonaro::DifferencePalette {

// Positions must rise strictly from 0 to 1: color() takes the first stop at or beyond its value
// and divides by the gap to the one before.
std::vector<ColorStop> colorStops() {
    return {{0.00f, {0.55f, 0.85f, 1.00f, 1.0f}}, {0.20f, {0.10f, 0.45f, 0.95f, 1.0f}},
            {0.42f, {0.05f, 0.14f, 0.35f, 1.0f}}, {0.50f, {0.06f, 0.06f, 0.08f, 1.0f}},
            {0.58f, {0.38f, 0.12f, 0.04f, 1.0f}}, {0.80f, {0.95f, 0.45f, 0.08f, 1.0f}},
            {1.00f, {1.00f, 0.88f, 0.55f, 1.0f}}};
}

RGBAColor color(float position) {
    const float value = std::isnan(position) ? 0.5f : (position > 1.0f ? 1.0f : (position > 0.0f ? position : 0.0f));
    const std::vector<ColorStop> stops = colorStops();
    for (size_t i = 1; i < stops.size(); ++i) {
        if (stops[i].position < value)
            continue;
        const ColorStop& from = stops[i - 1];
        const ColorStop& to = stops[i];
        // For position 0.9 the neighbours are 0.80 and 1.00, so amount is 0.5 and red becomes
        // 0.975.
        const float amount = (value - from.position) / (to.position - from.position);
        RGBAColor mixed{};
        for (size_t channel = 0; channel < 4; ++channel)
            mixed[channel] = from.color[channel] + (to.color[channel] - from.color[channel]) * amount;
        return mixed;
    }
    return stops.back().color;
}

} // namespace tonaro::DifferencePalette
