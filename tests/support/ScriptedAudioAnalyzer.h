#pragma once

#include "TonaroDomain/AudioAnalyzing.h"
#include "support/ScriptedRun.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tonaro::testing {

using ScriptedAnalysisRun = ScriptedRun<AnalysisEvent>;

// An analysis engine whose runs the test scripts: every analyze() call is recorded with its run.
class ScriptedAudioAnalyzer : public AudioAnalyzing {
  public:
    struct Call {
        std::filesystem::path file;
        SpectrogramSettings settings;
        std::shared_ptr<ScriptedAnalysisRun> run;
    };
    std::set<std::string> supportedFileExtensions() const override { return extensions; }
    EventStream<AnalysisEvent> analyze(const std::filesystem::path& file,
                                       const SpectrogramSettings& settings) const override {
        auto run = std::make_shared<ScriptedAnalysisRun>();
        std::lock_guard lock(callsMutex_);
        calls.push_back({file, settings, run});
        return EventStream<AnalysisEvent>::launch(
            [run](EventChannel<AnalysisEvent>& channel) { run->work(channel); });
    }
    // A copy of the calls so far, safe while analyze() is being called from another thread (a wrapper that
    // starts its analyses on a background thread); `calls` itself is for tests that call from one thread.
    std::vector<Call> recordedCalls() const {
        std::lock_guard lock(callsMutex_);
        return calls;
    }
    std::set<std::string> extensions{"flac", "wav"};
    mutable std::vector<Call> calls;

  private:
    mutable std::mutex callsMutex_;
};

} // namespace tonaro::testing
