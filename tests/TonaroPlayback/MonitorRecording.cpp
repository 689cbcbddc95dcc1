/*
 * Runs parec as a child process that writes raw samples to a file, while a watcher thread turns
 * the file's growing size into an estimate of when frame 0 was played. The mutex guards that
 * estimate, which waitUntilRunning and frameAt read from the caller's thread. Stopping ends the
 * child first, then the thread, and only then reads the file.
 */
#include "MonitorRecording.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace tonaro::testing {

MonitorRecording::MonitorRecording(const std::string& sinkName, const std::filesystem::path& file, int rate)
    : file_(file), rate_(rate) {
    std::vector<std::string> arguments{"parec", "--device=" + sinkName + ".monitor", "--raw", "--format=float32le",
                                       "--channels=1", "--rate=" + std::to_string(rate), "--latency-msec=5"};
    const std::string path = file.string();
    pid_ = fork();
    if (pid_ == 0) {
        const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails; _exit leaves without running the parent's exit handlers
        // in the forked copy.
        _exit(127);
    }
    if (pid_ < 0)
        throw std::runtime_error("could not start parec");
    watcher_ = std::thread([this] { watch(); });
}

MonitorRecording::~MonitorRecording() { stop(); }

void MonitorRecording::watch() {
    while (watching_) {
        std::error_code error;
        const auto bytes = std::filesystem::file_size(file_, error);
        const auto now = Clock::now();
        if (!error && bytes >= 4) {
            // Whole division drops a sample that is only partly written. At 44100 Hz, 22050 frames
            // seen now put the start 0.5 s ago.
            const auto frames = static_cast<double>(bytes / 4);
            const auto start = now - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frames / rate_));
            std::lock_guard lock(mutex_);
            // Data arrives after it was played, never before: the earliest estimate is the closest.
            if (!started_ || start < start_)
                start_ = start;
            started_ = true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

bool MonitorRecording::waitUntilRunning() {
    for (int attempt = 0; attempt < 400; ++attempt) {
        {
            std::lock_guard lock(mutex_);
            if (started_)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::vector<float> MonitorRecording::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        // The destructor calls stop again; this keeps it from signalling a pid that was already
        // reaped.
        pid_ = -1;
    }
    watching_ = false;
    if (watcher_.joinable())
        watcher_.join();
    std::ifstream in(file_, std::ios::binary);
    std::vector<float> samples;
    float sample = 0;
    while (in.read(reinterpret_cast<char*>(&sample), sizeof sample))
        samples.push_back(sample);
    return samples;
}

// Meaningful once waitUntilRunning has returned true, since start_ holds no estimate before. A
// moment 0.25 s after start_ gives frame 11025 at 44100 Hz.
double MonitorRecording::frameAt(Clock::time_point moment) const {
    std::lock_guard lock(mutex_);
    return std::chrono::duration<double>(moment - start_).count() * rate_;
}

} // namespace tonaro::testing
