#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tonaro {

// One dashed line through the middle of the item, along its longer side (horizontal when the item is at
// least as wide as it is high). Moving the item moves the line without repainting it.
class DashedLine : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY styleChanged)
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth NOTIFY styleChanged)
    // Lengths of a dash and of the gap after it, in points.
    Q_PROPERTY(qreal dashLength READ dashLength WRITE setDashLength NOTIFY styleChanged)
    Q_PROPERTY(qreal gapLength READ gapLength WRITE setGapLength NOTIFY styleChanged)

  public:
    explicit DashedLine(QQuickItem* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    qreal lineWidth() const { return lineWidth_; }
    void setLineWidth(qreal width);
    qreal dashLength() const { return dashLength_; }
    void setDashLength(qreal length);
    qreal gapLength() const { return gapLength_; }
    void setGapLength(qreal length);

    void paint(QPainter* painter) override;

  signals:
    void styleChanged();

  private:
    void restyle();

    QColor color_ = Qt::white;
    qreal lineWidth_ = 1.0;
    qreal dashLength_ = 4.0;
    qreal gapLength_ = 4.0;
};

} // namespace tonaro
