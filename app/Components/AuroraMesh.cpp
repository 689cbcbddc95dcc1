/*
 * Draws a grid of coloured triangles whose shape follows nine moving control points and whose
 * colours blend nine given ones. The setters store a value and request a repaint; the scene graph
 * then calls updatePaintNode, which recomputes each vertex through the static position and colour
 * functions. The node keeps its index list for life, so a repaint rewrites only the vertices.
 */
#include "AuroraMesh.h"

#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>

#include <algorithm>
#include <cmath>

namespace tonaro {

namespace {

// Quadratic Lagrange weights through 0, 0.5 and 1: the smooth path through the three control points of a row.
std::array<qreal, 3> lagrangeWeights(qreal x) {
    // The weights sum to 1 but can be negative: x = 0.25 gives 0.375, 0.75 and -0.125. That suits
    // positions, while colours use blendWeights, which stays within 0 to 1.
    return {2 * (x - 0.5) * (x - 1), -4 * x * (x - 1), 2 * x * (x - 0.5)};
}

qreal smoothstep(qreal x) {
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

// The colour weights of the three rows (or columns): smooth between neighbours, one half-span each.
std::array<qreal, 3> blendWeights(qreal x) {
    // At most two neighbours contribute: x = 0.25 gives 0.5, 0.5, 0 and x = 0.75 gives 0, 0.5,
    // 0.5. At 0.5 both branches yield the middle colour alone, so there is no seam.
    x = std::clamp(x, 0.0, 1.0);
    if (x < 0.5) {
        const qreal k = smoothstep(x * 2);
        return {1 - k, k, 0};
    }
    const qreal k = smoothstep(x * 2 - 1);
    return {0, 1 - k, k};
}

// Keeps the opaque pass free of blending; the colours are the same.
class OpaqueVertexColorMaterial final : public QSGVertexColorMaterial {
  public:
    OpaqueVertexColorMaterial() { setFlag(Blending, false); }
};

// Holds the geometry and both materials as members and leaves the ownership flags unset, so the
// base node does not try to delete them. The 25 * 25 = 625 vertices fit 16-bit indices.
class AuroraNode final : public QSGGeometryNode {
  public:
    AuroraNode()
        : geometry_(QSGGeometry::defaultAttributes_ColoredPoint2D(),
                    (AuroraMesh::cells + 1) * (AuroraMesh::cells + 1),
                    AuroraMesh::cells * AuroraMesh::cells * 6, QSGGeometry::UnsignedShortType) {
        geometry_.setDrawingMode(QSGGeometry::DrawTriangles);
        quint16* indices = geometry_.indexDataAsUShort();
        const int stride = AuroraMesh::cells + 1;
        for (int row = 0; row < AuroraMesh::cells; ++row)
            for (int column = 0; column < AuroraMesh::cells; ++column) {
                // Row 1, column 2 starts at 1 * 25 + 2 = 27, giving the triangles 27, 28, 52 and
                // 28, 53, 52, which share the diagonal from 28 to 52.
                const auto corner = quint16(row * stride + column);
                for (quint16 index :
                     {corner, quint16(corner + 1), quint16(corner + stride), quint16(corner + 1),
                      quint16(corner + stride + 1), quint16(corner + stride)})
                    *indices++ = index;
            }
        setGeometry(&geometry_);
        setMaterial(&material_);
        // The scene graph picks this material instead of the blending one when the node's
        // inherited opacity is full.
        setOpaqueMaterial(&opaqueMaterial_);
    }

    QSGGeometry& meshGeometry() { return geometry_; }

  private:
    QSGGeometry geometry_;
    QSGVertexColorMaterial material_;
    OpaqueVertexColorMaterial opaqueMaterial_;
};

} // namespace

AuroraMesh::AuroraMesh(QQuickItem* parent) : QQuickItem(parent) {
    // Without this flag the scene graph would never call updatePaintNode.
    setFlag(ItemHasContents, true);
    // Default-constructed colours are invalid, so valid black stands in until some are set.
    colours_.fill(QColor(Qt::black));
}

void AuroraMesh::setPhase(qreal phase) {
    if (phase == phase_)
        return;
    phase_ = phase;
    update();
    emit phaseChanged();
}

QVariantList AuroraMesh::colours() const {
    QVariantList list;
    for (const QColor& colour : colours_)
        list.append(colour);
    return list;
}

void AuroraMesh::setColours(const QVariantList& colours) {
    // Starting from the current colours means a shorter list replaces only the first entries,
    // three changing just the top row; entries past nine are ignored.
    std::array<QColor, 9> next = colours_;
    for (qsizetype index = 0; index < std::min<qsizetype>(colours.size(), 9); ++index)
        next[size_t(index)] = colours[index].value<QColor>();
    if (next == colours_)
        return;
    colours_ = next;
    update();
    emit coloursChanged();
}

QPointF AuroraMesh::position(qreal s, qreal t, qreal phase) {
    // Corners stay fixed and edge midpoints slide only along their own edge, so the mesh keeps
    // filling the item's rectangle; only the centre moves both ways. Phase enters solely through
    // sines, so the motion repeats every 2π and phase may wrap there without a jump.
    const QPointF points[9] = {{0, 0},
                               {0.5 + 0.12 * std::sin(phase), 0},
                               {1, 0},
                               {0, 0.5 + 0.14 * std::sin(phase + 1.3)},
                               {0.5 + 0.18 * std::sin(phase + 2.1), 0.5 + 0.16 * std::sin(phase + 0.7)},
                               {1, 0.5 + 0.14 * std::sin(phase + 3.4)},
                               {0, 1},
                               {0.5 + 0.12 * std::sin(phase + 4.2), 1},
                               {1, 1}};
    const std::array<qreal, 3> ws = lagrangeWeights(s), wt = lagrangeWeights(t);
    QPointF point;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            point += wt[size_t(row)] * ws[size_t(column)] * points[row * 3 + column];
    return point;
}

QColor AuroraMesh::colour(const std::array<QColor, 9>& colours, qreal s, qreal t) {
    const std::array<qreal, 3> ws = blendWeights(s), wt = blendWeights(t);
    qreal red = 0, green = 0, blue = 0;
    for (size_t row = 0; row < 3; ++row)
        for (size_t column = 0; column < 3; ++column) {
            const qreal weight = wt[row] * ws[column];
            const QColor& colour = colours[row * 3 + column];
            red += weight * colour.redF();
            green += weight * colour.greenF();
            blue += weight * colour.blueF();
        }
    return QColor::fromRgbF(float(red), float(green), float(blue));
}

void AuroraMesh::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Vertices are in the item's own coordinates, so a mere move needs no new ones.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode* AuroraMesh::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    if (width() <= 0 || height() <= 0) {
        // The old node belongs to this function once passed in, so it must be deleted before
        // returning null.
        delete old;
        return nullptr;
    }
    auto* node = old ? static_cast<AuroraNode*>(old) : new AuroraNode;
    QSGGeometry::ColoredPoint2D* vertex = node->meshGeometry().vertexDataAsColoredPoint2D();
    for (int row = 0; row <= cells; ++row)
        for (int column = 0; column <= cells; ++column) {
            const qreal s = qreal(column) / cells, t = qreal(row) / cells;
            const QPointF point = position(s, t, phase_);
            const QColor shade = colour(colours_, s, t);
            (vertex++)->set(float(point.x() * width()), float(point.y() * height()), uchar(shade.red()),
                            uchar(shade.green()), uchar(shade.blue()), 255);
        }
    // Without this mark the renderer may go on using the previous vertex data.
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}

} // namespace tonaro
