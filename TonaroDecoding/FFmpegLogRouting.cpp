#include "TonaroDecoding/FFmpegLogRouting.h"

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstdarg>
#include <mutex>
#include <string>

namespace tonaro {

namespace {

// Made by the first call, which the once-flag below makes the installing one; only read afterwards.
const Logger& ffmpegLogger(std::shared_ptr<LogSink> sink = nullptr) {
    static const Logger logger("Decoding", sink ? std::move(sink) : LogSink::standard());
    return logger;
}

void forwardToLogger(void* context, int level, const char* format, va_list arguments) {
    // The same filter as FFmpeg's own printer: only what it would have shown.
    if (level > av_log_get_level())
        return;
    std::string line(1024, '\0');
    int printPrefix = 1; // every entry names the component that wrote it: "[mp3 @ 0x…] "
    va_list copy;
    va_copy(copy, arguments);
    int length = av_log_format_line2(context, level, format, copy, line.data(), static_cast<int>(line.size()),
                                     &printPrefix);
    va_end(copy);
    if (length < 0)
        return;
    if (static_cast<size_t>(length) >= line.size()) {
        line.assign(static_cast<size_t>(length) + 1, '\0');
        printPrefix = 1;
        va_copy(copy, arguments);
        length = av_log_format_line2(context, level, format, copy, line.data(), static_cast<int>(line.size()),
                                     &printPrefix);
        va_end(copy);
        if (length < 0)
            return;
    }
    line.resize(std::min(static_cast<size_t>(length), line.size() - 1));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.empty())
        return;
    ffmpegLogger().debug("%{public}s", {line});
}

} // namespace

void routeFFmpegLogToLogger(std::shared_ptr<LogSink> sink) {
    static std::once_flag installed;
    std::call_once(installed, [&sink] {
        ffmpegLogger(std::move(sink));
        av_log_set_callback(forwardToLogger);
    });
}

} // namespace tonaro
