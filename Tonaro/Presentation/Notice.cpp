/*
 * Keeps one message and a single-shot timer that clears it. Posting restarts the timer, and expiry
 * and explicit dismissal share the same clearing code.
 */
#include "Tonaro/Presentation/Notice.h"

#include <utility>

namespace tonaro {

Notice::Notice(Lifetime lifetime, std::function<void()> changed)
    : lifetime_(lifetime), changed_(std::move(changed)) {
    expiry_.setSingleShot(true);
    expiry_.setInterval(lifetime_);
    QObject::connect(&expiry_, &QTimer::timeout, [this] { dismiss(); });
}

void Notice::post(QString text) {
    text_ = std::move(text);
    ++serial_;
    // Restarting gives a notice that replaces another its own full lifetime.
    expiry_.start();
    if (changed_)
        changed_();
}

void Notice::dismiss() {
    expiry_.stop();
    // Without a text nothing changes, so the callback is not run.
    if (!text_)
        return;
    text_.reset();
    if (changed_)
        changed_();
}

void Notice::dismiss(uint64_t serial) {
    if (text_ && serial == serial_)
        dismiss();
}

} // namespace tonaro
