/*
 * Restores a window's stored frame and then follows its resizes through an event filter. Each
 * resize waits in pendingSize_ until the timer accepts it, a state change drops it, or a save
 * takes it early. Hiding the window saves, so the store is written with the last accepted normal
 * size and the maximised flag.
 */
#include "Tonaro/Application/WindowFrameKeeper.h"

#include <QResizeEvent>
#include <QScreen>

namespace tonaro {

WindowFrameKeeper::WindowFrameKeeper(QWindow& window, QString identifier, std::shared_ptr<WindowFrameStore> store)
    : window_(&window), identifier_(std::move(identifier)), store_(std::move(store)) {
    // Restoring comes before the filter is installed, so its own resize is not held as pending,
    // and normalSize_ then reads the outcome.
    restore();
    normalSize_ = window.size();
    settle_.setSingleShot(true);
    settle_.setInterval(settleTime);
    connect(&settle_, &QTimer::timeout, this, &WindowFrameKeeper::takePendingSize);
    window.installEventFilter(this);
    connect(&window, &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
        // A resize that came just before the window was maximised was the maximising itself.
        if (state != Qt::WindowNoState) {
            settle_.stop();
            pendingSize_ = QSize();
        }
    });
    connect(&window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            save();
    });
}

void WindowFrameKeeper::restore() {
    if (!store_)
        return;
    const std::optional<WindowFrame> frame = store_->frame(identifier_);
    if (!frame)
        return;
    QSize size = frame->size;
    if (const QScreen* screen = window_->screen())
        size = size.boundedTo(screen->availableGeometry().size());
    // The minimum is applied last and wins: a 900 minimum on an 800 wide screen gives 900.
    window_->resize(size.expandedTo(window_->minimumSize()));
    if (frame->maximized)
        window_->setWindowStates(Qt::WindowMaximized);
}

void WindowFrameKeeper::takePendingSize() {
    if (pendingSize_.isValid() && window_ && window_->windowStates() == Qt::WindowNoState)
        normalSize_ = pendingSize_;
    pendingSize_ = QSize();
}

void WindowFrameKeeper::save() {
    if (!store_ || !window_)
        return;
    settle_.stop();
    takePendingSize();
    store_->save(identifier_, {normalSize_, window_->windowStates().testFlag(Qt::WindowMaximized)});
}

bool WindowFrameKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Resize && window_->windowStates() == Qt::WindowNoState) {
        pendingSize_ = static_cast<QResizeEvent*>(event)->size();
        // Starting again restarts the wait, so a drag counts only with its last size.
        settle_.start();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tonaro
