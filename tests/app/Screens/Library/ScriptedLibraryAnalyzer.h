#pragma once

#include "TonaroDomain/LibraryAnalyzing.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace tonaro::testing {

// One batch run of the fake engine, fed by the test: events pushed here reach the stream; the run ends when
// the test finishes it or when the consumer abandons the stream.
class ScriptedBatchRun {
  public:
    void push(BatchAnalysisEvent event) {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(event));
        changed_.notify_all();
    }
    void finish() {
        std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }
    bool wasCancelled() const { return cancelled_.load(); }
    // Events handed to the stream so far (not necessarily seen by the consumer yet).
    int delivered() const { return delivered_.load(); }

    void work(EventChannel<BatchAnalysisEvent>& channel) {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait_for(lock, std::chrono::milliseconds(1),
                              [&] { return !pending_.empty() || ended_; });
            while (!pending_.empty()) {
                channel.push(std::move(pending_.front()));
                pending_.pop_front();
                ++delivered_;
            }
            if (channel.isCancelled()) {
                cancelled_ = true;
                throw AnalysisCancelled();
            }
            if (ended_)
                return;
        }
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<BatchAnalysisEvent> pending_;
    bool ended_ = false;
    std::atomic<bool> cancelled_{false};
    std::atomic<int> delivered_{0};
};

// A batch engine whose runs the test scripts: every analyzeLibrary() call is recorded with its run.
class ScriptedLibraryAnalyzer : public LibraryAnalyzing {
  public:
    struct Call {
        std::vector<std::filesystem::path> locations;
        std::shared_ptr<ScriptedBatchRun> run;
    };
    EventStream<BatchAnalysisEvent>
    analyzeLibrary(const std::vector<std::filesystem::path>& locations) const override {
        auto run = std::make_shared<ScriptedBatchRun>();
        calls.push_back({locations, run});
        return EventStream<BatchAnalysisEvent>::launch(
            [run](EventChannel<BatchAnalysisEvent>& channel) { run->work(channel); });
    }
    mutable std::vector<Call> calls;
};

} // namespace tonaro::testing
