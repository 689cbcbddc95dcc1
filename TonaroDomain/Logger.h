#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace tonaro {

enum class LogLevel { debug, info, error };

// Where log lines go. The default sink writes to the systemd journal when its socket exists, else to standard
// error; debug lines only when TONARO_DEBUG is set in the environment.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(LogLevel level, std::string_view subsystem, std::string_view category,
                       std::string_view message) = 0;
    static std::shared_ptr<LogSink> standard();
};

// A logger for one category of the application's subsystem ("Engine", "Decoding", "Library", "Spectrogram",
// "Rendering", "Preferences"). Formats keep their "%{public}s" placeholders, filled in order by the arguments.
class Logger {
public:
    static constexpr std::string_view subsystem = "org.tonaro.Tonaro";

    explicit Logger(std::string category, std::shared_ptr<LogSink> sink = LogSink::standard());

    void debug(std::string_view format, std::initializer_list<std::string_view> arguments = {}) const;
    void info(std::string_view format, std::initializer_list<std::string_view> arguments = {}) const;
    void error(std::string_view format, std::initializer_list<std::string_view> arguments = {}) const;

    static std::string format(std::string_view format, std::initializer_list<std::string_view> arguments);
    const std::string& category() const { return category_; }

private:
    void log(LogLevel level, std::string_view format, std::initializer_list<std::string_view> arguments) const;
    std::string category_;
    std::shared_ptr<LogSink> sink_;
};

} // namespace tonaro
