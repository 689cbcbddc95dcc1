#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace tonaro {

// Milestones of the start-up, each printed on one line with the milliseconds elapsed since the process
// started and the processor time all its threads used so far ("tonaro-startup: 123.4 ms cpu 80.2 ms
// <milestone>"), when the environment sets TONARO_STARTUP_TRACE=1; silent
// otherwise. Made once in main and handed to whatever marks a milestone; mark() may be called from any thread
// (the first frame is swapped on the render thread).
class StartupTrace {
  public:
    // Enabled by the environment variable; writes to standard error.
    StartupTrace();
    // Enabled or not as given, writing to `output` (tests).
    StartupTrace(bool enabled, std::FILE* output);

    bool enabled() const { return enabled_; }
    // Prints the milestone with the time since the process started; nothing when disabled.
    void mark(std::string_view milestone) const;

    // The process's start, in seconds on the boot clock, from the 22nd field of /proc/<pid>/stat (clock
    // ticks since boot); `statText` is that file's text. Empty when it cannot be read.
    static std::optional<double> processStartSeconds(std::string_view statText, long ticksPerSecond);
    // The line printed for a milestone.
    static std::string line(double elapsedMilliseconds, double cpuMilliseconds, std::string_view milestone);

  private:
    bool enabled_ = false;
    std::FILE* output_ = nullptr;
    double startSeconds_ = 0;
};

} // namespace tonaro
