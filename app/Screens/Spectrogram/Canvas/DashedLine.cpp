/*
 * Draws a dashed line with QPainter; every style setter that finds a new value goes through
 * restyle(), which schedules a repaint and emits the one signal shared by all style properties.
 */
#include "app/Screens/Spectrogram/Canvas/DashedLine.h"

#include <QPainter>
#include <QPen>

namespace tonaro {

DashedLine::DashedLine(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void DashedLine::setColor(const QColor& color) {
    if (color == color_)
        return;
    color_ = color;
    restyle();
}

void DashedLine::setLineWidth(qreal width) {
    if (width == lineWidth_)
        return;
    lineWidth_ = width;
    restyle();
}

void DashedLine::setDashLength(qreal length) {
    if (length == dashLength_)
        return;
    dashLength_ = length;
    restyle();
}

void DashedLine::setGapLength(qreal length) {
    if (length == gapLength_)
        return;
    gapLength_ = length;
    restyle();
}

void DashedLine::restyle() {
    update();
    emit styleChanged();
}

void DashedLine::paint(QPainter* painter) {
    // The line width divides the lengths below, so it must not be zero. A gap of 0 is allowed.
    if (lineWidth_ <= 0 || dashLength_ <= 0 || gapLength_ < 0)
        return;
    QPen pen(color_, lineWidth_);
    // Other cap styles would extend each dash into its gap. Width 2, dash 4 and gap 6 give the
    // pattern {2, 3}.
    pen.setCapStyle(Qt::FlatCap);
    // QPen measures dashes in line widths.
    pen.setDashPattern({dashLength_ / lineWidth_, gapLength_ / lineWidth_});
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen);
    if (width() >= height())
        painter->drawLine(QPointF(0, height() / 2), QPointF(width(), height() / 2));
    else
        painter->drawLine(QPointF(width() / 2, 0), QPointF(width() / 2, height()));
}

} // namespace tonaro
