#pragma once

#include "TonaroDomain/LibraryAnalyzing.h"
#include "support/ScriptedRun.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace tonaro::testing {

using ScriptedBatchRun = ScriptedRun<BatchAnalysisEvent>;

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
