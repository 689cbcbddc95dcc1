/*
 * Prints start-up milestones with their elapsed and processor time. The zero point is fixed once,
 * at construction, on the boot clock, since that is the clock the kernel records a process's start
 * in. After that, mark() subtracts it from the present reading and formats the text through
 * line(). Marking changes no member, so threads that mark at once share only the output stream.
 */
#include "Tonaro/Application/StartupTrace.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace tonaro {

namespace {

double bootClockSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double processCpuSeconds() {
    timespec used{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

std::string ownStatText() {
    std::ifstream file("/proc/self/stat");
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

StartupTrace::StartupTrace() {
    const char* value = std::getenv("TONARO_STARTUP_TRACE");
    // Only the exact text "1" enables the trace; otherwise output_ stays null, which mark() never
    // reaches because it checks enabled_ first.
    if (!value || std::string_view(value) != "1")
        return;
    enabled_ = true;
    output_ = stderr;
    // Without /proc the times count from this object instead.
    startSeconds_ = processStartSeconds(ownStatText(), ::sysconf(_SC_CLK_TCK)).value_or(bootClockSeconds());
}

StartupTrace::StartupTrace(bool enabled, std::FILE* output)
    : enabled_(enabled), output_(output), startSeconds_(bootClockSeconds()) {}

void StartupTrace::mark(std::string_view milestone) const {
    if (!enabled_)
        return;
    const std::string text =
        line((bootClockSeconds() - startSeconds_) * 1000.0, processCpuSeconds() * 1000.0, milestone);
    // The line goes out in a single call, so marks from two threads do not mix within it.
    std::fputs(text.c_str(), output_);
    std::fflush(output_);
}

std::optional<double> StartupTrace::processStartSeconds(std::string_view statText, long ticksPerSecond) {
    // The command name in parentheses may hold spaces and parentheses: fields are counted after the last ')'.
    const std::size_t nameEnd = statText.rfind(')');
    if (nameEnd == std::string_view::npos || ticksPerSecond <= 0)
        return std::nullopt;
    std::string_view rest = statText.substr(nameEnd + 1);
    // After the name come field 3 (state) onwards; the start time is field 22.
    for (int field = 3; field <= 22; ++field) {
        const std::size_t begin = rest.find_first_not_of(' ');
        if (begin == std::string_view::npos)
            return std::nullopt;
        rest.remove_prefix(begin);
        // find() returns npos on the last field; min() turns that into the length that remains.
        const std::size_t end = std::min(rest.find(' '), rest.size());
        if (field == 22) {
            unsigned long long ticks = 0;
            const auto [next, error] = std::from_chars(rest.data(), rest.data() + end, ticks);
            // The number must fill the whole field: "12x" stops at the x and is rejected.
            if (error != std::errc() || next != rest.data() + end)
                return std::nullopt;
            // 250 ticks at 100 per second give 2.5 s.
            return static_cast<double>(ticks) / static_cast<double>(ticksPerSecond);
        }
        rest.remove_prefix(end);
    }
    return std::nullopt;
}

std::string StartupTrace::line(double elapsedMilliseconds, double cpuMilliseconds,
                               std::string_view milestone) {
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%.1f ms cpu %.1f ms ", elapsedMilliseconds, cpuMilliseconds);
    // The milestone is joined outside the fixed buffer, so its length has no limit there.
    return "tonaro-startup: " + std::string(numbers) + std::string(milestone) + "\n";
}

} // namespace tonaro
