#include "MotionActivity.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>

namespace tonaro {

namespace {

bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// Events that can change whether a window is in front.
bool changesWindowState(QEvent::Type type) {
    return type == QEvent::WindowStateChange || type == QEvent::Show || type == QEvent::Hide ||
           type == QEvent::Expose || type == QEvent::ActivationChange;
}

} // namespace

MotionActivity::MotionActivity(QObject* parent) : QObject(parent) {
    quietTimer_.setSingleShot(true);
    connect(&quietTimer_, &QTimer::timeout, this, &MotionActivity::quietTimeout);
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        application->installEventFilter(this);
        // Coming back to the program is the user's doing: the movements wake as after input.
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                noteChange();
            else
                reconsider();
        });
        connect(application, &QGuiApplication::focusWindowChanged, this, &MotionActivity::reconsider);
    }
    // The first window's appearance counts as a change.
    noteChange();
}

void MotionActivity::setQuietMilliseconds(int milliseconds) {
    milliseconds = std::max(milliseconds, 0);
    if (milliseconds == quietMilliseconds_)
        return;
    quietMilliseconds_ = milliseconds;
    emit quietMillisecondsChanged();
    quietTimeout();
}

void MotionActivity::noteChange() {
    sinceActivity_.start();
    // The timer is not restarted on every event: when it fires it waits again for what is left.
    if (!quietTimer_.isActive())
        quietTimer_.start(quietMilliseconds_);
    reconsider();
}

bool MotionActivity::eventFilter(QObject* watched, QEvent* event) {
    // Input reaches a window before anything inside it, so only windows are watched; the events the
    // scene sends to its own items (a synthetic hover after a frame) are not the user's.
    if (watched->isWindowType()) {
        if (isInput(event->type()))
            noteChange();
        else if (changesWindowState(event->type()))
            reconsider();
    }
    return QObject::eventFilter(watched, event);
}

void MotionActivity::quietTimeout() {
    const qint64 left = sinceActivity_.isValid() ? quietMilliseconds_ - sinceActivity_.elapsed() : 0;
    if (left > 0)
        quietTimer_.start(int(left));
    else
        quietTimer_.stop();
    reconsider();
}

bool MotionActivity::windowInFront() const {
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        return false;
    const QWindow* focus = QGuiApplication::focusWindow();
    return focus && focus->isVisible() && !focus->windowStates().testFlag(Qt::WindowMinimized);
}

void MotionActivity::reconsider() {
    const bool recent = sinceActivity_.isValid() && sinceActivity_.elapsed() < quietMilliseconds_;
    const bool awake = recent && windowInFront();
    if (awake == awake_)
        return;
    awake_ = awake;
    emit awakeChanged();
}

} // namespace tonaro
