#pragma once

#include "TonaroDomain/SpectrogramPalette.h"

#include <QGradientStops>

namespace tonaro {

// The palette as gradient stops for the on-screen legend: one stop per colour stop, opaque sRGB colours.
QGradientStops gradientStops(SpectrogramPalette palette);

} // namespace tonaro
