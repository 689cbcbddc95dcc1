#pragma once

#include "TonaroDomain/ColorStop.h"

#include <vector>

namespace tonaro::DifferencePalette {

// The diverging palette of a difference picture (A − B): position 0.5 is 0 dB, dark, so that equal levels
// recede; below it (B louder) blue, above it (A louder) orange, each brighter the larger the difference.
std::vector<ColorStop> colorStops();
// Linear interpolation between the stops around `position` (clamped into 0…1; NaN counts as 0.5).
RGBAColor color(float position);

} // namespace tonaro::DifferencePalette
