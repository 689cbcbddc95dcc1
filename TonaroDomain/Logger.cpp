/*
 * Fills the placeholders of a log format and hands the finished text to a sink. The standard sink
 * drops debug lines unless they are enabled, tries the systemd journal next and prints to standard
 * error when the journal does not take the entry. One standard sink is shared by the whole
 * process, so its mutex covers the loggers that use it.
 */
#include "TonaroDomain/Logger.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unistd.h>

// Without this the journal entry would also carry this file's name and line, which say nothing about the
// event.
#define SD_JOURNAL_SUPPRESS_LOCATION
#include <systemd/sd-journal.h>

namespace tonaro {

namespace {

constexpr const char* journalSocketPath = "/run/systemd/journal/socket";

// The journal expects syslog numbers, where a lower number is more severe: 3 is error, 6
// informational, 7 debug.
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

// One journal entry with the priority, the subsystem as identifier and the category; false when the journal
// is not there or did not take it.
bool sendToJournal(LogLevel level, std::string_view subsystem, std::string_view category,
                   std::string_view message) {
    // Checked for each message, so a journal socket that appears or vanishes while the program
    // runs is noticed at the next line.
    if (access(journalSocketPath, W_OK) != 0)
        return false;
    // The views need not end in a null byte, which %s relies on, so they are copied into strings
    // first.
    const std::string identifier(subsystem), categoryText(category), text(message);
    // The message goes in as an argument, not as the format, so a percent sign in it stays
    // literal. The null pointer ends the field list, and a negative result means failure.
    return sd_journal_send("MESSAGE=%s", text.c_str(), "PRIORITY=%i", syslogPriority(level),
                           "SYSLOG_IDENTIFIER=%s", identifier.c_str(), "TONARO_CATEGORY=%s",
                           categoryText.c_str(), nullptr) >= 0;
}

class StandardLogSink : public LogSink {
  public:
    // The environment is read once, at construction; setting TONARO_DEBUG later has no effect on
    // this sink.
    StandardLogSink() : debugEnabled_(std::getenv("TONARO_DEBUG") != nullptr) {}

    void write(LogLevel level, std::string_view subsystem, std::string_view category,
               std::string_view message) override {
        if (level == LogLevel::debug && !debugEnabled_)
            return;
        if (sendToJournal(level, subsystem, category, message))
            return;
        std::lock_guard lock(mutex_);
        // The precision arguments limit each %s to its view's length, since the views may lack a
        // terminator.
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
    // Created on the first call; C++ guarantees that concurrent first calls still build just one.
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
        // Ends when either placeholders or arguments run out: surplus arguments are ignored, and
        // surplus placeholders stay in the text. "%{public}s of %{public}s" with only "3" gives "3
        // of %{public}s".
        if (found == std::string_view::npos || argument == arguments.end()) {
            result.append(format.substr(position));
            break;
        }
        result.append(format.substr(position, found - position));
        result.append(*argument++);
        // The search resumes in the format, not in the result, so a placeholder inside an
        // argument's text is never expanded.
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

void Logger::log(LogLevel level, std::string_view format,
                 std::initializer_list<std::string_view> arguments) const {
    // Without a sink nothing is formatted. With one, the text is built before the sink decides on
    // the level, so a suppressed debug line still costs its formatting.
    if (sink_)
        sink_->write(level, subsystem, category_, Logger::format(format, arguments));
}

} // namespace tonaro
