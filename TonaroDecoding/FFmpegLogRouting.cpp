#include "TonaroDecoding/FFmpegLogRouting.h"

#include "TonaroDecoding/FFmpegLibrary.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace tonaro {

namespace {

const FFmpegLibrary& ffmpeg() {
    return FFmpegLibrary::get();
}

// Made by the first call, which the once-flag below makes the installing one; only read afterwards.
const Logger& ffmpegLogger(std::shared_ptr<LogSink> sink = nullptr) {
    static const Logger logger("Decoding", sink ? std::move(sink) : LogSink::standard());
    return logger;
}

// printf-style output into a string of the length it needs; `print` writes at most `size` bytes into `out`.
template <typename Print> std::string printed(Print&& print) {
    std::string text(256, '\0');
    int length = print(text.data(), static_cast<int>(text.size()));
    if (length >= 0 && static_cast<size_t>(length) >= text.size()) {
        text.assign(static_cast<size_t>(length) + 1, '\0');
        length = print(text.data(), static_cast<int>(text.size()));
    }
    if (length < 0)
        return {};
    text.resize(std::min(static_cast<size_t>(length), text.size() - 1));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

void forwardToLogger(void* context, int level, const char* format, va_list arguments) {
    // The same filter as FFmpeg's own printer: only what it would have shown.
    if (level > ffmpeg().av_log_get_level())
        return;
    auto withArguments = [arguments](auto&& use) {
        va_list copy;
        va_copy(copy, arguments);
        const int result = use(copy);
        va_end(copy);
        return result;
    };
    // A bare line end closes a line FFmpeg began in an earlier call: nothing to log.
    const std::string message = printed([&](char* out, int size) {
        return withArguments(
            [&](va_list copy) { return std::vsnprintf(out, static_cast<size_t>(size), format, copy); });
    });
    if (message.empty())
        return;
    // The formatted line names the component that wrote it: "[mp3 @ 0x…] ".
    const std::string line = printed([&](char* out, int size) {
        return withArguments([&](va_list copy) {
            int printPrefix = 1;
            return ffmpeg().av_log_format_line2(context, level, format, copy, out, size, &printPrefix);
        });
    });
    if (!line.empty())
        ffmpegLogger().debug("%{public}s", {line});
}

} // namespace

void routeFFmpegLogToLogger(std::shared_ptr<LogSink> sink) {
    static std::once_flag installed;
    std::call_once(installed, [&sink] {
        ffmpegLogger(std::move(sink));
        ffmpeg().av_log_set_callback(forwardToLogger);
    });
}

} // namespace tonaro
