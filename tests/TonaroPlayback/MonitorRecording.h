#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tonaro::testing {

// Records a sink's monitor with parec (mono 32-bit float at `rate`) into a file, and tells which recorded
// frame was being played at a given moment: while recording it watches the file grow, and the earliest
// moment consistent with every size it saw is the recording's frame 0.
class MonitorRecording {
public:
    using Clock = std::chrono::steady_clock;

    MonitorRecording(const std::string& sinkName, const std::filesystem::path& file, int rate = 44100);
    ~MonitorRecording();
    MonitorRecording(const MonitorRecording&) = delete;
    MonitorRecording& operator=(const MonitorRecording&) = delete;

    // Waits until the first frames arrived (the monitor runs), at most a few seconds.
    bool waitUntilRunning();
    // Stops recording and returns what was recorded.
    std::vector<float> stop();
    // The recorded frame played at `moment`.
    double frameAt(Clock::time_point moment) const;
    int rate() const { return rate_; }

private:
    void watch();

    std::filesystem::path file_;
    int rate_;
    pid_t pid_ = -1;
    std::atomic<bool> watching_{true};
    mutable std::mutex mutex_;
    Clock::time_point start_{};
    bool started_ = false;
    std::thread watcher_;
};

} // namespace tonaro::testing
