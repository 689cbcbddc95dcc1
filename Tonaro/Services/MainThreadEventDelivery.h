#pragma once

#include "TonaroDomain/EventStream.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tonaro {

// Brings the events of background event streams to the thread this object was made on (the main thread), one
// run at a time, without ever blocking that thread. Life: start(stream, onNews) → onNews(generation) takes
// events with tryNext(generation) … → takeEnd(generation) once the stream ended, or stop(); start() again for
// the next run. Starting a run supersedes the previous one: nothing of a superseded or stopped run reaches
// the caller any more, and its worker is left to wind down instead of being joined. Meant to be a member of
// the object whose state `onNews` changes, so that onNews may capture that object.
template <class Event> class MainThreadEventDelivery {
  public:
    // How the current run's stream ended: normally, with an error, or cancelled.
    struct End {
        std::optional<TonaroError> error; // present when the work failed
        bool wasCancelled = false;
    };
    using OnNews = std::function<void(int64_t generation)>;

    MainThreadEventDelivery() = default;
    // Joins the workers while the context still exists; posted calls not yet run are discarded with it.
    ~MainThreadEventDelivery() {
        current_.reset();
        retired_.clear();
    }
    MainThreadEventDelivery(const MainThreadEventDelivery&) = delete;
    MainThreadEventDelivery& operator=(const MainThreadEventDelivery&) = delete;

    // The number of the latest run started; 0 before the first. Only start() changes it.
    int64_t generation() const { return generation_; }
    // True while a run's stream is held: started, and neither ended through takeEnd() nor stopped.
    bool isRunning() const { return current_ != nullptr; }
    bool isCurrent(int64_t generation) const { return current_ && current_->generation == generation; }

    // Stops any current run as stop() does, then makes `stream` the current run and returns its generation.
    // `onNews` is called on this object's thread, by a queued call, whenever the stream has new events or has
    // ended, and only while that run is current; it must take every waiting event, since news that arrives
    // while a call is queued is announced by that one call. An invalid stream starts no run.
    int64_t start(EventStream<Event> stream, OnNews onNews) {
        stop();
        const int64_t generation = ++generation_;
        if (!stream.isValid())
            return generation;
        current_ = std::make_unique<Run>(Run{generation, std::move(stream), std::move(onNews)});
        QPointer<QObject> context(&context_);
        // One queued call at a time: news arriving while a call waits is taken by that call, which clears the
        // flag before onNews drains the stream, so nothing that arrives later goes unannounced.
        auto posted = std::make_shared<std::atomic<bool>>(false);
        // Runs on the producer's thread; the context outlives every worker (see the destructor).
        current_->stream.setNotifier([this, context, generation, posted] {
            if (!context || posted->exchange(true))
                return;
            QMetaObject::invokeMethod(
                context.data(),
                [this, context, generation, posted] {
                    posted->store(false);
                    if (context)
                        deliver(generation);
                },
                Qt::QueuedConnection);
        });
        return generation;
    }

    // The next waiting event of run `generation`; nothing when none waits or that run is not current.
    std::optional<Event> tryNext(int64_t generation) {
        if (!isCurrent(generation))
            return std::nullopt;
        return current_->stream.tryNext();
    }

    // Asks the current run's worker to stop at its next check; events already sent can still be taken.
    void cancel() {
        if (current_)
            current_->stream.cancel();
    }

    // When run `generation` is current, its worker has ended and every event was taken: releases the run
    // (without waiting) and tells how it ended. Otherwise nothing, and the run goes on.
    std::optional<End> takeEnd(int64_t generation) {
        if (!isCurrent(generation) || !current_->stream.isEnded())
            return std::nullopt;
        std::unique_ptr<Run> ended = std::move(current_);
        End end;
        end.wasCancelled = ended->stream.wasCancelled();
        if (!end.wasCancelled)
            end.error = ended->stream.error();
        return end;
    }

    // Supersedes the current run without waiting for its worker: the work is cancelled, its waiting events
    // are dropped and nothing of it is delivered again. A worker still busy is released once it ends.
    void stop() {
        if (!current_)
            return;
        std::unique_ptr<Run> run = std::move(current_);
        run->stream.cancel();
        while (run->stream.tryNext()) {
        }
        if (!run->stream.isEnded())
            retired_.push_back(std::move(run));
    }

  private:
    struct Run {
        int64_t generation = 0;
        EventStream<Event> stream;
        OnNews onNews;
    };

    void deliver(int64_t generation) {
        reapRetiredRuns();
        if (!isCurrent(generation))
            return;
        // A copy, because onNews may start another run and so release the one that holds it.
        OnNews onNews = current_->onNews;
        onNews(generation);
    }

    // Drops what stopped runs still send and releases those whose workers have ended.
    void reapRetiredRuns() {
        std::erase_if(retired_, [](const std::unique_ptr<Run>& run) {
            while (run->stream.tryNext()) {
            }
            return run->stream.isEnded();
        });
    }

    // Receives the queued calls; declared first so that it is destroyed after the streams.
    QObject context_;
    int64_t generation_ = 0;
    std::unique_ptr<Run> current_;
    std::vector<std::unique_ptr<Run>> retired_; // stopped runs whose workers are still winding down
};

} // namespace tonaro
