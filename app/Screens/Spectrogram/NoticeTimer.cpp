/*
 * Counts down the lifetime of the current notice on one of two clocks: the single-shot realTimer_,
 * or remaining_, which advance() lowers. A new serial goes through restart(), which stops both and
 * starts the one in use; both clocks end in expire().
 */
#include "app/Screens/Spectrogram/NoticeTimer.h"

#include <algorithm>

namespace tonaro {

NoticeTimer::NoticeTimer(QObject* parent) : QObject(parent) {
    realTimer_.setSingleShot(true);
    connect(&realTimer_, &QTimer::timeout, this, &NoticeTimer::expire);
}

void NoticeTimer::setSerial(qint64 serial) {
    if (serial == serial_)
        return;
    serial_ = serial;
    restart();
    emit serialChanged();
}

void NoticeTimer::setLifetime(int milliseconds) {
    if (milliseconds == lifetime_)
        return;
    // A running countdown keeps its old length; the new one counts from the next serial on.
    lifetime_ = milliseconds;
    emit lifetimeChanged();
}

void NoticeTimer::setDriven(bool driven) {
    if (driven == driven_)
        return;
    // Read before driven_ changes, because the old mode tells which clock holds the time left.
    const bool running = driven_ ? remaining_ >= 0 : realTimer_.isActive();
    const int left = driven_ ? remaining_ : realTimer_.remainingTime();
    driven_ = driven;
    realTimer_.stop();
    remaining_ = -1;
    if (running) {
        if (driven_)
            remaining_ = left;
        else
            realTimer_.start(left);
    }
    emit drivenChanged();
}

void NoticeTimer::advance(int milliseconds) {
    if (!driven_ || remaining_ < 0)
        return;
    remaining_ -= std::max(milliseconds, 0);
    if (remaining_ <= 0)
        expire();
}

void NoticeTimer::restart() {
    realTimer_.stop();
    remaining_ = -1;
    if (serial_ == 0)
        return;
    if (driven_)
        remaining_ = lifetime_;
    else
        realTimer_.start(lifetime_);
}

void NoticeTimer::expire() {
    // Cleared before the signal, so a countdown started by a slot that sets a new serial is not
    // undone here.
    realTimer_.stop();
    remaining_ = -1;
    if (serial_ != 0)
        emit expired(serial_);
}

} // namespace tonaro
