/*
 * Turns a palette and a normalised level into a colour, and a palette into its names, its
 * neighbours and its JSON form. colorStops is the one source of colours: color interpolates
 * between its stops and lookupTable samples color at even steps. Names, JSON and lookups go
 * through rawValue, while next and previous walk the order of allSpectrogramPalettes, so a new
 * palette belongs in that array as well as in the switches.
 */
#include "TonaroDomain/SpectrogramPalette.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace tonaro {

namespace {

// Alpha is fixed at 1, so colours interpolated between two stops stay opaque.
ColorStop stop(float position, float red, float green, float blue) {
    return {position, {red, green, blue, 1.0f}};
}

// A value not in the array counts as index 0, which keeps next and previous within bounds.
size_t indexOf(SpectrogramPalette palette) {
    auto found = std::find(allSpectrogramPalettes.begin(), allSpectrogramPalettes.end(), palette);
    return found == allSpectrogramPalettes.end()
               ? 0
               : static_cast<size_t>(found - allSpectrogramPalettes.begin());
}

} // namespace

std::string rawValue(SpectrogramPalette palette) {
    switch (palette) {
    case SpectrogramPalette::spectrum:
        return "spectrum";
    case SpectrogramPalette::sox:
        return "sox";
    case SpectrogramPalette::mono:
        return "mono";
    case SpectrogramPalette::aurora:
        return "aurora";
    case SpectrogramPalette::magma:
        return "magma";
    case SpectrogramPalette::glacier:
        return "glacier";
    }
    return "spectrum";
}

// Compares with rawValue exactly, so "sox" is accepted but the display name "SoX" is not.
std::optional<SpectrogramPalette> spectrogramPaletteFromRawValue(std::string_view raw) {
    for (auto palette : allSpectrogramPalettes)
        if (rawValue(palette) == raw)
            return palette;
    return std::nullopt;
}

std::string displayName(SpectrogramPalette palette) {
    switch (palette) {
    case SpectrogramPalette::spectrum:
        return "Spectrum";
    case SpectrogramPalette::sox:
        return "SoX";
    case SpectrogramPalette::mono:
        return "Mono";
    case SpectrogramPalette::aurora:
        return "Aurora";
    case SpectrogramPalette::magma:
        return "Magma";
    case SpectrogramPalette::glacier:
        return "Glacier";
    }
    return "Spectrum";
}

// The stops must stay in ascending order of position, because color takes the first one that
// reaches the value and treats the one before it as the lower end.
std::vector<ColorStop> colorStops(SpectrogramPalette palette) {
    switch (palette) {
    case SpectrogramPalette::spectrum:
        return {stop(0.00f, 0, 0, 0),         stop(0.12f, 0, 0, 0.40f), stop(0.28f, 0.33f, 0, 0.60f),
                stop(0.45f, 0.78f, 0, 0.45f), stop(0.62f, 1, 0.20f, 0), stop(0.78f, 1, 0.65f, 0),
                stop(0.92f, 1, 1, 0.25f),     stop(1.00f, 1, 1, 1)};
    case SpectrogramPalette::sox:
        return {stop(0.00f, 0, 0, 0),         stop(0.20f, 0.18f, 0, 0.38f),
                stop(0.40f, 0.55f, 0, 0.55f), stop(0.58f, 0.90f, 0.12f, 0.25f),
                stop(0.75f, 1, 0.50f, 0),     stop(0.90f, 1, 0.88f, 0.25f),
                stop(1.00f, 1, 1, 0.85f)};
    case SpectrogramPalette::mono:
        return {stop(0.00f, 0, 0, 0), stop(1.00f, 1, 1, 1)};
    case SpectrogramPalette::aurora:
        return {stop(0.00f, 0.01f, 0.01f, 0.04f),
                stop(0.20f, 0.03f, 0.08f, 0.28f),
                stop(0.40f, 0, 0.38f, 0.55f),
                stop(0.58f, 0, 0.78f, 0.66f),
                stop(0.76f, 0.45f, 1, 0.55f),
                stop(0.90f, 0.85f, 1, 0.70f),
                stop(1.00f, 1, 1, 1)};
    case SpectrogramPalette::magma:
        return {stop(0.00f, 0, 0, 0.02f),         stop(0.18f, 0.11f, 0.06f, 0.29f),
                stop(0.36f, 0.38f, 0.09f, 0.50f), stop(0.54f, 0.69f, 0.21f, 0.47f),
                stop(0.72f, 0.95f, 0.38f, 0.36f), stop(0.88f, 0.99f, 0.69f, 0.47f),
                stop(1.00f, 0.99f, 0.99f, 0.75f)};
    case SpectrogramPalette::glacier:
        return {stop(0.00f, 0, 0, 0.03f), stop(0.25f, 0.05f, 0.10f, 0.30f), stop(0.50f, 0.10f, 0.40f, 0.80f),
                stop(0.75f, 0.45f, 0.80f, 1), stop(1.00f, 1, 1, 1)};
    }
    return {stop(0.00f, 0, 0, 0), stop(1.00f, 1, 1, 1)};
}

// Spectrum at 0.06 lies halfway between the stops at 0 and 0.12, so the fraction is 0.5 and black
// to blue 0.40 gives blue 0.20.
RGBAColor color(SpectrogramPalette palette, float position) {
    // NaN falls through both comparisons and is treated like 0.
    float value = position > 1.0f ? 1.0f : (position > 0.0f ? position : 0.0f);
    const auto stops = colorStops(palette);
    for (size_t i = 0; i < stops.size(); ++i) {
        // Stops below the value are skipped, so the loop halts at the upper end of the interval. A
        // value exactly on a later stop gets fraction 1 and therefore that stop's own colour.
        if (stops[i].position < value)
            continue;
        // With the first stop at 0, only a value of 0 ends here; there is no earlier stop to
        // interpolate from.
        if (i == 0)
            return stops[0].color;
        const ColorStop& from = stops[i - 1];
        const ColorStop& to = stops[i];
        float width = to.position - from.position;
        // Two stops at the same position would otherwise divide by zero.
        float fraction = width > 0.0f ? (value - from.position) / width : 0.0f;
        RGBAColor result;
        for (size_t channel = 0; channel < 4; ++channel)
            result[channel] = from.color[channel] + fraction * (to.color[channel] - from.color[channel]);
        return result;
    }
    return stops.back().color;
}

std::vector<RGBAColor> lookupTable(SpectrogramPalette palette, int64_t count) {
    // A count of 1 would divide 0 by 0 below, and a negative one would become an enormous reserve.
    if (count < 2)
        return {color(palette, 0.0f)};
    std::vector<RGBAColor> table;
    table.reserve(static_cast<size_t>(count));
    // Dividing by count - 1 makes both ends exact: five entries sample 0, 0.25, 0.5, 0.75 and 1.
    const float last = static_cast<float>(count - 1);
    // color builds the stop list anew on each call, so the cost is one small vector per entry.
    for (int64_t i = 0; i < count; ++i)
        table.push_back(color(palette, static_cast<float>(i) / last));
    return table;
}

SpectrogramPalette next(SpectrogramPalette palette) {
    return allSpectrogramPalettes[(indexOf(palette) + 1) % allSpectrogramPalettes.size()];
}

// The size is added before 1 is subtracted because the index is unsigned: for index 0, (0 + 6 - 1)
// % 6 gives 5, the last palette.
SpectrogramPalette previous(SpectrogramPalette palette) {
    return allSpectrogramPalettes[(indexOf(palette) + allSpectrogramPalettes.size() - 1) %
                                  allSpectrogramPalettes.size()];
}

void to_json(nlohmann::json& json, const SpectrogramPalette& palette) {
    json = rawValue(palette);
}

// The target is assigned only after the name has been recognised, so a failed read leaves it as it
// was. JSON that is not a string already throws in get.
void from_json(const nlohmann::json& json, SpectrogramPalette& palette) {
    auto raw = json.get<std::string>();
    auto decoded = spectrogramPaletteFromRawValue(raw);
    if (!decoded)
        throw nlohmann::json::other_error::create(
            501, "Cannot initialize SpectrogramPalette from invalid String value " + raw, &json);
    palette = *decoded;
}

} // namespace tonaro
