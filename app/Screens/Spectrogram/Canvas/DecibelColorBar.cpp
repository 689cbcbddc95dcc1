/*
 * Paints the legend's gradient bar from a palette looked up by name at each paint. The setters
 * ignore an equal value; otherwise they store it, schedule a repaint and emit their own signal.
 */
#include "app/Screens/Spectrogram/Canvas/DecibelColorBar.h"

#include "TonaroDomain/DifferencePalette.h"
#include "TonaroDomain/SpectrogramPalette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tonaro {

DecibelColorBar::DecibelColorBar(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void DecibelColorBar::setPalette(const QString& palette) {
    if (palette == palette_)
        return;
    palette_ = palette;
    update();
    emit paletteChanged();
}

void DecibelColorBar::setOutlineColor(const QColor& color) {
    if (color == outlineColor_)
        return;
    outlineColor_ = color;
    update();
    emit outlineColorChanged();
}

void DecibelColorBar::setCornerRadius(qreal radius) {
    if (radius == cornerRadius_)
        return;
    cornerRadius_ = radius;
    update();
    emit cornerRadiusChanged();
}

void DecibelColorBar::paint(QPainter* painter) {
    const auto palette = spectrogramPaletteFromRawValue(palette_.toStdString());
    // The difference palette is not looked up by raw value but matched by its own name, so an
    // empty lookup result alone does not mean an unknown name.
    const bool isDifference = palette_ == QLatin1String(differencePaletteName);
    if ((!palette && !isDifference) || width() <= 0 || height() <= 0)
        return;
    // Position 0 (the lower limit) at the bottom edge, 1 at the top; the stops' alpha is not used.
    QLinearGradient gradient(QPointF(0, height()), QPointF(0, 0));
    // Dereferencing the palette is valid here: the check above returned unless it was found or the
    // difference palette is used.
    for (const ColorStop& stop : isDifference ? DifferencePalette::colorStops() : colorStops(*palette))
        gradient.setColorAt(stop.position,
                            QColor::fromRgbF(stop.color[0], stop.color[1], stop.color[2], 1.0f));
    // The 0.5 wide outline is centred on its path, so an inset of half that, 0.25, keeps it within
    // the item's bounds.
    const QRectF outline = QRectF(0, 0, width(), height()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath shape;
    shape.addRoundedRect(outline, cornerRadius_, cornerRadius_);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(shape, gradient);
    painter->setPen(QPen(outlineColor_, 0.5));
    painter->drawPath(shape);
}

} // namespace tonaro
