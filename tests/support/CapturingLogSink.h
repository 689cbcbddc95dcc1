#pragma once

#include "TonaroDomain/Logger.h"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tonaro::testing {

// Keeps every log line written to it, from any thread, for tests to inspect.
class CapturingLogSink : public LogSink {
  public:
    struct Line {
        LogLevel level;
        std::string category;
        std::string message;
    };

    void write(LogLevel level, std::string_view, std::string_view category, std::string_view message) override {
        std::lock_guard lock(mutex);
        lines.push_back({level, std::string(category), std::string(message)});
    }

    // A copy taken under the lock, for lines written by worker threads.
    std::vector<Line> snapshot() const {
        std::lock_guard lock(mutex);
        return lines;
    }

    mutable std::mutex mutex;
    std::vector<Line> lines;
};

} // namespace tonaro::testing
