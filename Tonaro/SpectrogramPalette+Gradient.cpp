/*
 * Converts a palette's colour stops into Qt gradient stops, keeping their order and positions,
 * with alpha fixed at 1.
 */
#include "Tonaro/SpectrogramPalette+Gradient.h"

#include <QColor>

namespace tonaro {

QGradientStops gradientStops(SpectrogramPalette palette) {
    QGradientStops stops;
    for (const ColorStop& stop : colorStops(palette))
        stops.append({stop.position, QColor::fromRgbF(stop.color[0], stop.color[1], stop.color[2], 1.0f)});
    return stops;
}

} // namespace tonaro
