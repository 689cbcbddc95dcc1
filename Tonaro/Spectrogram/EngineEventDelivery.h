#pragma once

#include "TonaroDomain/EventStream.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

namespace tonaro {

// Asks for `drain(receiver)` to run on the receiver's thread whenever the stream has news. The notifier runs
// on the engine's thread; the queued call is dropped if the receiver is gone by then.
template <class Event, class Receiver, class Drain>
void deliverOnMainThread(EventStream<Event>& stream, Receiver* receiver, Drain drain) {
    QPointer<Receiver> target(receiver);
    stream.setNotifier([target, drain] {
        if (!target)
            return;
        QMetaObject::invokeMethod(
            target.data(),
            [target, drain] {
                if (target)
                    drain(target.data());
            },
            Qt::QueuedConnection);
    });
}

} // namespace tonaro
