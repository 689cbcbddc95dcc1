#pragma once

#include <QColor>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <array>

namespace tonaro {

// The aurora's 3 × 3 colour mesh as plain geometry with a colour at each vertex: a fine grid whose inner
// control points sway with `phase` and whose colours blend the nine with smooth weights between neighbouring
// rows and columns. The scene graph draws it with its own vertex-colour shader, which the window's plain
// rectangles share: no shader of its own to compile at launch, and no per-pixel arithmetic beyond the
// interpolation on a software rasteriser. Opaque colours are drawn without blending at full opacity.
class AuroraMesh : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal phase READ phase WRITE setPhase NOTIFY phaseChanged)
    // Nine colours, row by row from the top left.
    Q_PROPERTY(QVariantList colours READ colours WRITE setColours NOTIFY coloursChanged)

  public:
    // Cells along each side; fine enough that the straight blend inside a cell matches the smooth weights to
    // well under one step of an 8-bit colour.
    static constexpr int cells = 24;

    explicit AuroraMesh(QQuickItem* parent = nullptr);

    qreal phase() const { return phase_; }
    void setPhase(qreal phase);
    QVariantList colours() const;
    void setColours(const QVariantList& colours);

    // Where grid point (s, t), both 0…1, lies in unit coordinates of the item at `phase`.
    static QPointF position(qreal s, qreal t, qreal phase);
    // The mesh's colour at (s, t).
    static QColor colour(const std::array<QColor, 9>& colours, qreal s, qreal t);

  signals:
    void phaseChanged();
    void coloursChanged();

  protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

  private:
    qreal phase_ = 0;
    std::array<QColor, 9> colours_{};
};

} // namespace tonaro
