#include "Tonaro/Rendering/SpectrogramGLView.h"

#include "Tonaro/Rendering/ComparisonRenderState.h"

#include <QMetaObject>
#include <QNativeGestureEvent>
#include <QOpenGLFramebufferObject>
#include <QPointer>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <QSGTexture>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tonaro {

namespace {

// Lives on the render thread. synchronize() runs while the GUI thread waits, so it alone reads the item and
// the stores; render() draws from what synchronize() uploaded.
class FrameRenderer final : public QQuickFramebufferObject::Renderer {
  public:
    explicit FrameRenderer(std::shared_ptr<std::atomic<int>> renderedFrames)
        : renderedFrames_(std::move(renderedFrames)) {}

    void synchronize(QQuickFramebufferObject* item) override {
        auto* view = static_cast<SpectrogramGLView*>(item);
        if (!renderer_ && !failed_) {
            SpectrogramRenderer::Options options;
            options.clock = view->clock();
            const QByteArray fragmentSource = view->fragmentSource();
            if (!fragmentSource.isEmpty())
                options.fragmentSource = fragmentSource.constData();
            renderer_ = SpectrogramRenderer::create(std::move(options));
            failed_ = !renderer_;
        }
        if (!renderer_)
            return;
        const qreal scale = view->window() ? view->window()->effectiveDevicePixelRatio() : 1.0;
        renderer_->setFrame({float(view->cornerRadius() * scale), float(view->backingOpacity())});
        if (appliedSerial_ != view->stateSerial()) {
            renderer_->apply(view->renderState());
            appliedSerial_ = view->stateSerial();
        } else {
            renderer_->updateTextures();
        }
        view->setCoversView(renderer_->coversView(int(std::ceil(view->width() * scale))));
        // A running view asks for the next frame; that frame synchronises again and picks up new columns.
        if (!renderer_->isPaused())
            QMetaObject::invokeMethod(view, &QQuickItem::update, Qt::QueuedConnection);
    }

    // A colour texture stored as B, G, R, A: the layout of the window's own buffers, which lets a software
    // rasteriser show the picture in the window with a plain copy rather than converting every pixel on every
    // frame. Qt's framebuffer asks for R, G, B, A; its texture is specified anew when the driver can render
    // into the other order, and kept as it was otherwise.
    QOpenGLFramebufferObject* createFramebufferObject(const QSize& size) override {
        auto framebuffer = std::make_unique<QOpenGLFramebufferObject>(size);
        QOpenGLContext* context = QOpenGLContext::currentContext();
        if (context->isOpenGLES())
            return framebuffer.release(); // B, G, R, A is not a colour order OpenGL ES renders into
        QOpenGLFunctions* gl = context->functions();
        const auto specify = [&](GLenum internalFormat, GLenum format) {
            gl->glBindTexture(GL_TEXTURE_2D, framebuffer->texture());
            gl->glTexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), size.width(), size.height(), 0, format,
                             GL_UNSIGNED_BYTE, nullptr);
            gl->glBindTexture(GL_TEXTURE_2D, 0);
        };
        specify(GL_RGBA, GL_BGRA);
        framebuffer->bind();
        const bool complete = gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        framebuffer->release();
        if (!complete)
            specify(GL_RGBA8, GL_RGBA);
        return framebuffer.release();
    }

    void render() override {
        QOpenGLFramebufferObject* target = framebufferObject();
        if (renderer_ && target) {
            renderer_->draw(target->width(), target->height());
        } else if (target) {
            // No renderer: a transparent view.
            QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
            gl->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            gl->glClear(GL_COLOR_BUFFER_BIT);
        }
        QQuickOpenGLUtils::resetOpenGLState();
        ++*renderedFrames_;
    }

  private:
    std::shared_ptr<std::atomic<int>> renderedFrames_;
    std::unique_ptr<SpectrogramRenderer> renderer_;
    bool failed_ = false;
    quint64 appliedSerial_ = 0;
};

} // namespace

SpectrogramGLView::SpectrogramGLView(QQuickItem* parent) : QQuickFramebufferObject(parent) {
    // The framebuffer is drawn with OpenGL's bottom-up rows; mirroring shows row 0 at the bottom of the item.
    setMirrorVertically(true);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

// The framebuffer node draws the top band of the picture, where the rounded corners are, blended; its first
// child the middle, opaque; its second child the bottom band, blended. A software rasteriser then blends only
// the two thin bands and copies the rest, on every frame of the window, also when only an overlay moved. While
// part of the picture is see-through (columns not analysed yet), the framebuffer node draws all of it.
QSGNode* SpectrogramGLView::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) {
    QSGNode* node = QQuickFramebufferObject::updatePaintNode(oldNode, data);
    auto* picture = static_cast<QSGSimpleTextureNode*>(node);
    if (!picture || !picture->texture() || !window())
        return node;
    if (picture->childCount() == 0) {
        for (int i = 0; i < 2; ++i)
            picture->appendChildNode(new QSGSimpleTextureNode);
    }
    auto* middle = static_cast<QSGSimpleTextureNode*>(picture->firstChild());
    auto* bottom = static_cast<QSGSimpleTextureNode*>(picture->lastChild());
    QSGTexture* texture = picture->texture();
    const auto* native = texture->nativeInterface<QNativeInterface::QSGOpenGLTexture>();
    if (!native)
        return node;
    // The children wrap the framebuffer's OpenGL texture in textures of their own, the middle's declared without
    // alpha so that the scene graph draws it without blending. Their own: the framebuffer node deletes its
    // texture when it makes a new framebuffer, before this code can point the children at the new one.
    if (!middle->texture() || opaqueTextureName_ != native->nativeTexture() ||
        middle->texture()->textureSize() != texture->textureSize()) {
        const auto wrap = [&](QSGSimpleTextureNode* target, QQuickWindow::CreateTextureOptions options) {
            target->setOwnsTexture(true);
            target->setTexture(QNativeInterface::QSGOpenGLTexture::fromNative(
                native->nativeTexture(), window(), texture->textureSize(), options));
        };
        wrap(middle, {});
        wrap(bottom, QQuickWindow::TextureHasAlphaChannel);
        opaqueTextureName_ = native->nativeTexture();
    }
    const QRectF whole(0.0, 0.0, width(), height());
    const qreal scale = window()->effectiveDevicePixelRatio();
    // The corner squares the frame rounds: the radius in pixels and one more, as the renderer draws them.
    const qreal band = std::min((std::ceil(cornerRadius_ * scale) + 1.0) / scale, height() / 2.0);
    const auto sourceOf = [&](const QRectF& rect) {
        // A mirrored picture's rows run bottom-up; the nodes mirror each source rectangle within itself.
        const QSizeF size = texture->textureSize();
        const qreal sx = size.width() / whole.width(), sy = size.height() / whole.height();
        const qreal top = mirrorVertically() ? whole.height() - rect.bottom() : rect.top();
        return QRectF(rect.x() * sx, top * sy, rect.width() * sx, rect.height() * sy);
    };
    const auto show = [&](QSGSimpleTextureNode* target, const QRectF& rect, bool blended) {
        target->setTextureCoordinatesTransform(mirrorVertically() ? QSGSimpleTextureNode::MirrorVertically
                                                                  : QSGSimpleTextureNode::NoTransform);
        target->setFiltering(smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
        target->setRect(rect);
        target->setSourceRect(rect.isEmpty() ? QRectF() : sourceOf(rect));
        bool changed = false;
        for (QSGMaterial* material : {target->material(), target->opaqueMaterial()}) {
            if (material && material->flags().testFlag(QSGMaterial::Blending) != blended) {
                material->setFlag(QSGMaterial::Blending, blended);
                changed = true;
            }
        }
        if (changed)
            target->markDirty(QSGNode::DirtyMaterial);
    };
    if (coversView_ && height() > 2.0 * band) {
        show(picture, QRectF(0.0, 0.0, width(), band), true);
        show(middle, QRectF(0.0, band, width(), height() - 2.0 * band), false);
        show(bottom, QRectF(0.0, height() - band, width(), band), true);
    } else {
        show(picture, whole, true);
        show(middle, QRectF(), false);
        show(bottom, QRectF(), true);
    }
    return node;
}

QQuickFramebufferObject::Renderer* SpectrogramGLView::createRenderer() const {
    return new FrameRenderer(renderedFrames_);
}

void SpectrogramGLView::setRenderState(const SpectrogramRenderState& state) {
    if (state == state_)
        return;
    state_ = state;
    ++stateSerial_;
    update();
}

void SpectrogramGLView::setCornerRadius(qreal radius) {
    if (qFuzzyCompare(radius, cornerRadius_))
        return;
    cornerRadius_ = radius;
    emit frameChanged();
    update();
}

void SpectrogramGLView::setBackingOpacity(qreal opacity) {
    if (qFuzzyCompare(opacity, backingOpacity_))
        return;
    backingOpacity_ = opacity;
    emit frameChanged();
    update();
}

void SpectrogramGLView::setViewModel(SpectrogramViewModel* viewModel) {
    if (viewModel == viewModel_)
        return;
    for (const QMetaObject::Connection& connection : std::as_const(viewModelConnections_))
        disconnect(connection);
    viewModelConnections_.clear();
    viewModel_ = viewModel;
    if (viewModel) {
        using VM = SpectrogramViewModel;
        using Display = SpectrogramDisplaySettings;
        using Viewport = SpectrogramViewportController;
        SpectrogramDisplaySettings* display = &viewModel->display();
        SpectrogramViewportController* viewport = &viewModel->viewportController();
        for (auto signal : {&VM::storeChanged, &VM::revisionChanged, &VM::phaseChanged})
            viewModelConnections_.append(
                connect(viewModel, signal, this, &SpectrogramGLView::refreshFromViewModel));
        for (auto signal : {&Display::paletteChanged, &Display::decibelRangeChanged, &Display::frequencyScaleChanged})
            viewModelConnections_.append(connect(display, signal, this, &SpectrogramGLView::refreshFromViewModel));
        for (auto signal : {&Viewport::viewportChanged, &Viewport::detailChanged})
            viewModelConnections_.append(connect(viewport, signal, this, &SpectrogramGLView::refreshFromViewModel));
        viewModelConnections_.append(
            connect(this, &SpectrogramGLView::zoomRequested, viewport,
                    [viewport](double factor, QPointF anchor, bool onFrequencyAxis) {
                        viewport->zoom(factor, anchor.x(), anchor.y(), onFrequencyAxis);
                    }));
        viewModelConnections_.append(connect(this, &SpectrogramGLView::panRequested, viewport, &Viewport::pan));
        viewModelConnections_.append(
            connect(this, &SpectrogramGLView::doubleClicked, viewport, &Viewport::resetZoom));
        refreshFromViewModel();
    } else {
        setRenderState({});
    }
    emit viewModelChanged();
}

void SpectrogramGLView::refreshFromViewModel() {
    if (viewModel_)
        setRenderState(SpectrogramRenderState::from(*viewModel_));
    else if (comparison_)
        setRenderState(comparisonRenderState(*comparison_, comparisonPane_));
}

void SpectrogramGLView::setComparison(ComparisonViewModel* comparison) {
    if (comparison == comparison_)
        return;
    for (const QMetaObject::Connection& connection : std::as_const(comparisonConnections_))
        disconnect(connection);
    comparisonConnections_.clear();
    comparison_ = comparison;
    if (comparison) {
        using Display = SpectrogramDisplaySettings;
        SpectrogramDisplaySettings* display = &comparison->display();
        SpectrogramViewportController* viewport = &comparison->viewportController();
        comparisonConnections_.append(connect(comparison, &ComparisonViewModel::resultChanged, this,
                                              &SpectrogramGLView::refreshFromViewModel));
        for (auto signal : {&Display::paletteChanged, &Display::decibelRangeChanged, &Display::frequencyScaleChanged})
            comparisonConnections_.append(
                connect(display, signal, this, &SpectrogramGLView::refreshFromViewModel));
        comparisonConnections_.append(connect(viewport, &SpectrogramViewportController::viewportChanged, this,
                                              &SpectrogramGLView::refreshFromViewModel));
        comparisonConnections_.append(
            connect(this, &SpectrogramGLView::zoomRequested, viewport,
                    [viewport](double factor, QPointF anchor, bool onFrequencyAxis) {
                        viewport->zoom(factor, anchor.x(), anchor.y(), onFrequencyAxis);
                    }));
        comparisonConnections_.append(
            connect(this, &SpectrogramGLView::panRequested, viewport, &SpectrogramViewportController::pan));
        comparisonConnections_.append(connect(this, &SpectrogramGLView::doubleClicked, viewport,
                                              &SpectrogramViewportController::resetZoom));
    }
    if (comparison)
        refreshFromViewModel();
    else if (!viewModel_)
        setRenderState({});
    emit comparisonChanged();
}

void SpectrogramGLView::setComparisonPane(int pane) {
    const auto chosen = static_cast<ComparisonPane>(std::clamp(pane, 0, 2));
    if (chosen == comparisonPane_)
        return;
    comparisonPane_ = chosen;
    refreshFromViewModel();
    emit comparisonChanged();
}

QPointF SpectrogramGLView::normalizedPoint(QPointF position, QSizeF size) {
    if (size.width() <= 0.0 || size.height() <= 0.0)
        return {0.0, 0.0};
    return {std::clamp(position.x() / size.width(), 0.0, 1.0),
            std::clamp(1.0 - position.y() / size.height(), 0.0, 1.0)};
}

bool SpectrogramGLView::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            const QPointF position = mapFromScene(gesture->scenePosition());
            emit zoomRequested(1.0 + gesture->value(), normalized(position),
                               gesture->modifiers().testAnyFlags(Qt::AltModifier | Qt::ShiftModifier));
            event->accept();
            return true;
        }
    }
    return QQuickFramebufferObject::event(event);
}

void SpectrogramGLView::hoverEnterEvent(QHoverEvent* event) {
    emit hovered(normalized(event->position()));
}

void SpectrogramGLView::hoverMoveEvent(QHoverEvent* event) {
    emit hovered(normalized(event->position()));
}

void SpectrogramGLView::hoverLeaveEvent(QHoverEvent*) {
    emit hoverEnded();
}

void SpectrogramGLView::mousePressEvent(QMouseEvent* event) {
    lastDragPosition_ = event->position();
    event->accept();
}

void SpectrogramGLView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF delta = event->position() - lastDragPosition_;
    lastDragPosition_ = event->position();
    if (width() > 0.0 && height() > 0.0) {
        // Dragging right shows earlier times and dragging down higher frequencies: the picture follows the
        // pointer.
        emit panRequested(-delta.x() / width(), delta.y() / height());
    }
    emit hovered(normalized(event->position()));
}

void SpectrogramGLView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void SpectrogramGLView::mouseDoubleClickEvent(QMouseEvent* event) {
    emit doubleClicked();
    event->accept();
}

void SpectrogramGLView::wheelEvent(QWheelEvent* event) {
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    // Alt or Shift select the frequency axis: many window managers keep Alt + wheel for themselves.
    const bool frequency = event->modifiers().testAnyFlags(Qt::AltModifier | Qt::ShiftModifier);
    const bool precise = !event->pixelDelta().isNull();
    if (control || frequency || !precise) {
        // X11 turns Alt + vertical wheel into a horizontal one (and some desktops Shift + wheel): take that
        // as the vertical delta.
        QPointF delta = precise ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 120.0;
        double vertical = delta.y();
        if (vertical == 0.0 && frequency)
            vertical = delta.x();
        // Pixels for touchpads, lines (one per notch) for wheel mice.
        const double divisor = precise ? 120.0 : 12.0;
        emit zoomRequested(std::exp(vertical / divisor), normalized(event->position()), frequency);
    } else if (width() > 0.0 && height() > 0.0) {
        const QPointF delta = event->pixelDelta();
        emit panRequested(-delta.x() / width(), delta.y() / height());
    }
    event->accept();
}

} // namespace tonaro
