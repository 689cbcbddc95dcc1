#include "TonaroDomain/Logger.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tonaro {

namespace {

constexpr const char* journalSocketPath = "/run/systemd/journal/socket";

int syslogPriority(LogLevel level) {
    switch (level) {
    case LogLevel::debug:
        return 7;
    case LogLevel::info:
        return 6;
    case LogLevel::error:
        return 3;
    }
    return 6;
}

const char* levelName(LogLevel level) {
    switch (level) {
    case LogLevel::debug:
        return "debug";
    case LogLevel::info:
        return "info";
    case LogLevel::error:
        return "error";
    }
    return "info";
}

// Sends one entry over the journal's native datagram protocol; false when the journal is not there.
bool sendToJournal(LogLevel level, std::string_view subsystem, std::string_view category, std::string_view message) {
    if (access(journalSocketPath, W_OK) != 0)
        return false;
    std::string entry;
    entry += "PRIORITY=" + std::to_string(syslogPriority(level)) + "\n";
    entry += "SYSLOG_IDENTIFIER=" + std::string(subsystem) + "\n";
    entry += "TONARO_CATEGORY=" + std::string(category) + "\n";
    if (message.find('\n') == std::string_view::npos) {
        entry += "MESSAGE=" + std::string(message) + "\n";
    } else {
        // Multi-line values use the binary form: name, newline, little-endian 64-bit length, value, newline.
        entry += "MESSAGE\n";
        uint64_t length = message.size();
        for (int i = 0; i < 8; ++i)
            entry += static_cast<char>((length >> (8 * i)) & 0xff);
        entry += std::string(message) + "\n";
    }
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", journalSocketPath);
    auto sent = sendto(fd, entry.data(), entry.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address),
                       sizeof(address));
    close(fd);
    return sent == static_cast<ssize_t>(entry.size());
}

class StandardLogSink : public LogSink {
public:
    StandardLogSink() : debugEnabled_(std::getenv("TONARO_DEBUG") != nullptr) {}

    void write(LogLevel level, std::string_view subsystem, std::string_view category,
               std::string_view message) override {
        if (level == LogLevel::debug && !debugEnabled_)
            return;
        if (sendToJournal(level, subsystem, category, message))
            return;
        std::lock_guard lock(mutex_);
        std::fprintf(stderr, "[%.*s:%.*s] %s: %.*s\n", static_cast<int>(subsystem.size()), subsystem.data(),
                     static_cast<int>(category.size()), category.data(), levelName(level),
                     static_cast<int>(message.size()), message.data());
    }

private:
    const bool debugEnabled_;
    std::mutex mutex_; // keeps lines from concurrent analyses whole
};

} // namespace

std::shared_ptr<LogSink> LogSink::standard() {
    static const auto sink = std::make_shared<StandardLogSink>();
    return sink;
}

Logger::Logger(std::string category, std::shared_ptr<LogSink> sink)
    : category_(std::move(category)), sink_(std::move(sink)) {}

std::string Logger::format(std::string_view format, std::initializer_list<std::string_view> arguments) {
    constexpr std::string_view placeholder = "%{public}s";
    std::string result;
    auto argument = arguments.begin();
    size_t position = 0;
    while (true) {
        size_t found = format.find(placeholder, position);
        if (found == std::string_view::npos || argument == arguments.end()) {
            result.append(format.substr(position));
            break;
        }
        result.append(format.substr(position, found - position));
        result.append(*argument++);
        position = found + placeholder.size();
    }
    return result;
}

void Logger::debug(std::string_view format, std::initializer_list<std::string_view> arguments) const {
    log(LogLevel::debug, format, arguments);
}
void Logger::info(std::string_view format, std::initializer_list<std::string_view> arguments) const {
    log(LogLevel::info, format, arguments);
}
void Logger::error(std::string_view format, std::initializer_list<std::string_view> arguments) const {
    log(LogLevel::error, format, arguments);
}

void Logger::log(LogLevel level, std::string_view format, std::initializer_list<std::string_view> arguments) const {
    if (sink_)
        sink_->write(level, subsystem, category_, Logger::format(format, arguments));
}

} // namespace tonaro
