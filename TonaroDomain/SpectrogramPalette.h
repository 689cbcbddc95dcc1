#pragma once

#include "TonaroDomain/ColorStop.h"

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonaro {

// The colour palettes of the spectrogram. A palette maps a normalised level (0 = lower dB limit, 1 = upper)
// to a colour; every consumer derives its tables from the palette's stops.
enum class SpectrogramPalette { spectrum, sox, mono, aurora, magma, glacier };

inline constexpr std::array<SpectrogramPalette, 6> allSpectrogramPalettes{
    SpectrogramPalette::spectrum, SpectrogramPalette::sox,   SpectrogramPalette::mono,
    SpectrogramPalette::aurora,   SpectrogramPalette::magma, SpectrogramPalette::glacier};

// "spectrum", "sox", … (also the JSON form).
std::string rawValue(SpectrogramPalette palette);
std::optional<SpectrogramPalette> spectrogramPaletteFromRawValue(std::string_view raw);
// The name shown in the palette picker ("Spectrum", "SoX", …).
std::string displayName(SpectrogramPalette palette);

// Ordered by strictly increasing position, first at 0 and last at 1.
std::vector<ColorStop> colorStops(SpectrogramPalette palette);
// Linear interpolation between the stops around `position` (clamped into 0…1).
RGBAColor color(SpectrogramPalette palette, float position);
// `count` colours sampled evenly over 0…1; one entry (the first stop's colour) when count < 2.
std::vector<RGBAColor> lookupTable(SpectrogramPalette palette, int64_t count);

// The following and preceding palette in allSpectrogramPalettes, wrapping around.
SpectrogramPalette next(SpectrogramPalette palette);
SpectrogramPalette previous(SpectrogramPalette palette);

void to_json(nlohmann::json& json, const SpectrogramPalette& palette);
void from_json(const nlohmann::json& json, SpectrogramPalette& palette);

} // namespace tonaro
