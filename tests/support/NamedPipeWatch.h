#pragma once

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace tonaro::testing {

// Watches a named pipe that the code under test must never open. Opening a pipe waits for the other end, so
// the watch keeps playing that other end without ever waiting itself: a non-blocking open for writing
// succeeds only while a reader has the pipe open, and a non-blocking read end shows a writer by reporting
// "no data yet" instead of the end of file. Either is recorded, and the watch closes again at once, so a
// reader sees an empty file and a writer a broken pipe and the test goes on to fail instead of hanging.
class NamedPipeWatch {
  public:
    explicit NamedPipeWatch(std::filesystem::path pipe)
        : pipe_(std::move(pipe)), thread_([this] { watch(); }) {}
    ~NamedPipeWatch() { stop(); }
    NamedPipeWatch(const NamedPipeWatch&) = delete;
    NamedPipeWatch& operator=(const NamedPipeWatch&) = delete;

    // Stops watching and tells whether anything opened the pipe meanwhile.
    bool wasOpened() {
        stop();
        return opened_;
    }

  private:
    void stop() {
        running_ = false;
        if (thread_.joinable())
            thread_.join();
    }

    void watch() {
        while (running_) {
            if (const int writer = ::open(pipe_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); writer >= 0) {
                opened_ = true;
                ::close(writer);
            }
            if (const int reader = ::open(pipe_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); reader >= 0) {
                char byte = 0;
                if (::read(reader, &byte, 1) != 0)
                    opened_ = true;
                ::close(reader);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::filesystem::path pipe_;
    std::atomic<bool> running_ = true;
    std::atomic<bool> opened_ = false;
    std::thread thread_;
};

} // namespace tonaro::testing
