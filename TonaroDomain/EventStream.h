#pragma once

#include "TonaroDomain/TonaroError.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tonaro {

namespace detail {
template <class T> struct EventStreamState {
    enum class End { none, finished, failed, cancelled };

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<T> events;
    End end = End::none;
    std::optional<TonaroError> error;
    std::function<void()> notifier;
    std::atomic<bool> cancelRequested{false};

    void notify() {
        std::function<void()> callback;
        {
            std::lock_guard lock(mutex);
            callback = notifier;
        }
        changed.notify_all();
        if (callback)
            callback();
    }
};
} // namespace detail

// Producer side of an event stream: handed to the background work. Pushing never blocks (the buffer is
// unbounded), so the analysis never waits for its consumer.
template <class T> class EventChannel {
public:
    explicit EventChannel(std::shared_ptr<detail::EventStreamState<T>> state) : state_(std::move(state)) {}

    void push(T event) {
        {
            std::lock_guard lock(state_->mutex);
            state_->events.push_back(std::move(event));
        }
        state_->notify();
    }
    bool isCancelled() const { return state_->cancelRequested.load(); }
    // Throws AnalysisCancelled when the consumer has abandoned the stream.
    void checkCancellation() const {
        if (isCancelled())
            throw AnalysisCancelled();
    }

private:
    std::shared_ptr<detail::EventStreamState<T>> state_;
};

// Consumer side of an event stream: single consumer, events in order, ending normally, with a TonaroError or
// cancelled. Owns the background worker; destroying the stream (or calling cancel) cancels the work, which
// stops at its next check, and the destructor waits for it.
template <class T> class EventStream {
public:
    using Work = std::function<void(EventChannel<T>&)>;

    // Starts `work` on its own thread. A TonaroError thrown by it ends the stream with that error, an
    // AnalysisCancelled ends it as cancelled, any other exception becomes analysisFailed with its text.
    static EventStream launch(Work work) {
        EventStream stream;
        stream.state_ = std::make_shared<detail::EventStreamState<T>>();
        stream.worker_ = std::thread([state = stream.state_, work = std::move(work)] {
            EventChannel<T> channel(state);
            using End = typename detail::EventStreamState<T>::End;
            End end = End::finished;
            std::optional<TonaroError> error;
            try {
                work(channel);
                if (state->cancelRequested.load())
                    end = End::cancelled;
            } catch (const TonaroError& thrown) {
                end = End::failed;
                error = thrown;
            } catch (const AnalysisCancelled&) {
                end = End::cancelled;
            } catch (const std::exception& thrown) {
                end = End::failed;
                error = TonaroError::analysisFailed(thrown.what());
            }
            {
                std::lock_guard lock(state->mutex);
                state->end = end;
                state->error = std::move(error);
            }
            state->notify();
        });
        return stream;
    }

    EventStream() = default;
    EventStream(EventStream&&) noexcept = default;
    EventStream& operator=(EventStream&& other) noexcept {
        if (this != &other) {
            shutDown();
            state_ = std::move(other.state_);
            worker_ = std::move(other.worker_);
        }
        return *this;
    }
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;
    ~EventStream() { shutDown(); }

    bool isValid() const { return state_ != nullptr; }

    // Blocks for the next event. Returns nothing at a normal end; throws the TonaroError of a failed run and
    // AnalysisCancelled for a cancelled one.
    std::optional<T> next() {
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(lock, [&] { return !state_->events.empty() || state_->end != End::none; });
        return takeLocked();
    }

    // Non-blocking: the next event if one is waiting. When nothing is waiting, check isEnded().
    std::optional<T> tryNext() {
        std::lock_guard lock(state_->mutex);
        if (state_->events.empty())
            return std::nullopt;
        T event = std::move(state_->events.front());
        state_->events.pop_front();
        return event;
    }

    // True once the work has ended and every event has been taken.
    bool isEnded() const {
        std::lock_guard lock(state_->mutex);
        return state_->events.empty() && state_->end != End::none;
    }
    bool wasCancelled() const {
        std::lock_guard lock(state_->mutex);
        return state_->end == End::cancelled;
    }
    // The error a failed run ended with.
    std::optional<TonaroError> error() const {
        std::lock_guard lock(state_->mutex);
        return state_->error;
    }

    // Called on the producer's thread whenever an event or the end arrives (and once at once if something is
    // already waiting), so a user-interface loop can schedule draining on its own thread.
    void setNotifier(std::function<void()> notifier) {
        bool pending;
        {
            std::lock_guard lock(state_->mutex);
            state_->notifier = notifier;
            pending = !state_->events.empty() || state_->end != End::none;
        }
        if (pending && notifier)
            notifier();
    }

    void cancel() {
        if (state_)
            state_->cancelRequested.store(true);
    }

private:
    using End = typename detail::EventStreamState<T>::End;

    std::optional<T> takeLocked() {
        if (!state_->events.empty()) {
            T event = std::move(state_->events.front());
            state_->events.pop_front();
            return event;
        }
        if (state_->end == End::failed && state_->error)
            throw *state_->error;
        if (state_->end == End::cancelled)
            throw AnalysisCancelled();
        return std::nullopt;
    }

    void shutDown() {
        if (!state_)
            return;
        state_->cancelRequested.store(true);
        {
            std::lock_guard lock(state_->mutex);
            state_->notifier = nullptr;
        }
        if (worker_.joinable()) {
            if (worker_.get_id() == std::this_thread::get_id())
                worker_.detach();
            else
                worker_.join();
        }
        state_.reset();
    }

    std::shared_ptr<detail::EventStreamState<T>> state_;
    std::thread worker_;
};

} // namespace tonaro
