#pragma once

#include "Tonaro/Comparison/ComparisonViewModel.h"
#include "Tonaro/Rendering/SpectrogramRenderState.h"
#include "Tonaro/Rendering/SpectrogramRenderer.h"
#include "Tonaro/Spectrogram/SpectrogramViewModel.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QPointF>
#include <QPointer>
#include <QQuickFramebufferObject>
#include <QSizeF>

#include <atomic>
#include <memory>

namespace tonaro {

// The interactive spectrogram picture: a Qt Quick item drawn with OpenGL by a SpectrogramRenderer, which
// turns mouse, wheel, touchpad and pinch input into hover, zoom, pan and double-click signals. Points are
// normalised screen fractions (x from the left, y from the bottom, each clamped to 0…1). The scene graph must
// use OpenGL.
class SpectrogramGLView : public QQuickFramebufferObject {
    Q_OBJECT
    // When set, the view draws the view model's state and sends zoom, pan and double-click to its commands.
    // Any other object assigned from QML counts as none.
    Q_PROPERTY(tonaro::SpectrogramViewModel* viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    // The picture's frame, drawn into its own framebuffer: corners rounded to this radius (points) and a black
    // backing of this opacity under the parts not analysed yet. None by default.
    // When set (and no view model is), the view draws one picture of this comparison, `comparisonPane`
    // (0 A, 1 B, 2 the difference), and sends zoom, pan and double-click to its viewport.
    Q_PROPERTY(tonaro::ComparisonViewModel* comparison READ comparison WRITE setComparison NOTIFY comparisonChanged)
    Q_PROPERTY(int comparisonPane READ comparisonPane WRITE setComparisonPane NOTIFY comparisonChanged)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY frameChanged)
    Q_PROPERTY(qreal backingOpacity READ backingOpacity WRITE setBackingOpacity NOTIFY frameChanged)

  public:
    explicit SpectrogramGLView(QQuickItem* parent = nullptr);

    Renderer* createRenderer() const override;

    const SpectrogramRenderState& renderState() const { return state_; }
    // Schedules a redraw when the state differs from the current one.
    void setRenderState(const SpectrogramRenderState& state);
    // The clock the renderer reads (seconds); takes effect when the renderer is next created.
    void setClock(SpectrogramRenderer::Clock clock) { clock_ = std::move(clock); }
    SpectrogramRenderer::Clock clock() const { return clock_; }
    // The fragment stage the renderer is made with, in place of the built-in one when not empty; takes effect
    // when the renderer is next created. Benchmarks measure the window around a picture that costs nothing.
    void setFragmentSource(QByteArray source) { fragmentSource_ = std::move(source); }
    const QByteArray& fragmentSource() const { return fragmentSource_; }
    // A serial raised at each state change, so the render side applies each state once.
    quint64 stateSerial() const { return stateSerial_; }
    // Frames the renderer has drawn into the item's framebuffer so far; safe to read on any thread. Shows
    // whether a change redrew the picture or only the scene around it.
    int renderedFrames() const { return renderedFrames_->load(); }
    // Set by the render side while it synchronises: the picture it will draw is opaque but for the frame's
    // rounded corners, so the scene graph may draw all but the corner bands without blending.
    void setCoversView(bool covers) { coversView_ = covers; }
    bool coversView() const { return coversView_; }

    qreal cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(qreal radius);
    qreal backingOpacity() const { return backingOpacity_; }
    void setBackingOpacity(qreal opacity);

    SpectrogramViewModel* viewModel() const { return viewModel_; }
    void setViewModel(SpectrogramViewModel* viewModel);
    ComparisonViewModel* comparison() const { return comparison_; }
    void setComparison(ComparisonViewModel* comparison);
    int comparisonPane() const { return static_cast<int>(comparisonPane_); }
    void setComparisonPane(int pane);

    // Position in item coordinates (y down) to screen fractions (y up), clamped; (0, 0) for an empty size.
    static QPointF normalizedPoint(QPointF position, QSizeF size);

  signals:
    void hovered(QPointF point);
    void hoverEnded();
    // factor > 1 zooms in around `anchor`; the frequency axis when onFrequencyAxis, else time.
    void zoomRequested(double factor, QPointF anchor, bool onFrequencyAxis);
    // Shifts by fractions of the visible spans.
    void panRequested(double dx, double dy);
    void doubleClicked();
    void viewModelChanged();
    void comparisonChanged();
    void frameChanged();

  protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;
    bool event(QEvent* event) override;
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    QPointF normalized(QPointF position) const { return normalizedPoint(position, size()); }
    void refreshFromViewModel();

    SpectrogramRenderState state_;
    quint64 stateSerial_ = 1;
    SpectrogramRenderer::Clock clock_;
    QByteArray fragmentSource_;
    std::shared_ptr<std::atomic<int>> renderedFrames_ = std::make_shared<std::atomic<int>>(0);
    qreal cornerRadius_ = 0.0;
    qreal backingOpacity_ = 0.0;
    QPointF lastDragPosition_;
    QPointer<SpectrogramViewModel> viewModel_;
    QList<QMetaObject::Connection> viewModelConnections_;
    QPointer<ComparisonViewModel> comparison_;
    ComparisonPane comparisonPane_ = ComparisonPane::first;
    QList<QMetaObject::Connection> comparisonConnections_;
    // Whether the picture's last synchronised state fills the view with opaque columns, and the texture the
    // opaque middle wraps; both used on the render thread while the GUI thread waits.
    bool coversView_ = false;
    quint64 opaqueTextureName_ = 0;
};

} // namespace tonaro
