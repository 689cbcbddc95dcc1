#pragma once

#include "TonaroDomain/EventStream.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace tonaro::testing {

// One run of a fake engine, fed by the test: events pushed here reach the stream; the run ends when the test
// finishes or fails it, or when the consumer abandons the stream.
template <class Event> class ScriptedRun {
  public:
    void push(Event event) {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(event));
        changed_.notify_all();
    }
    void finish() { end(std::nullopt); }
    void fail(TonaroError error) { end(std::move(error)); }
    bool wasCancelled() const { return cancelled_.load(); }
    // True once the work has ended as the test asked (finished or failed).
    bool hasEnded() const { return returned_.load(); }
    // Events handed to the stream so far (not necessarily seen by the consumer yet).
    int delivered() const { return delivered_.load(); }

    void work(EventChannel<Event>& channel) {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait_for(lock, std::chrono::milliseconds(1), [&] { return !pending_.empty() || ended_; });
            while (!pending_.empty()) {
                channel.push(std::move(pending_.front()));
                pending_.pop_front();
                ++delivered_;
            }
            if (channel.isCancelled()) {
                cancelled_ = true;
                throw AnalysisCancelled();
            }
            if (ended_) {
                returned_ = true;
                if (error_)
                    throw *error_;
                return;
            }
        }
    }

  private:
    void end(std::optional<TonaroError> error) {
        std::lock_guard lock(mutex_);
        ended_ = true;
        error_ = std::move(error);
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Event> pending_;
    bool ended_ = false;
    std::optional<TonaroError> error_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> returned_{false};
    std::atomic<int> delivered_{0};
};

} // namespace tonaro::testing
