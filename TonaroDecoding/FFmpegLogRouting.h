#pragma once

#include "TonaroDomain/Logger.h"

#include <memory>

namespace tonaro {

// Sends FFmpeg's own diagnostics ("Illegal Audio-MPEG-Header", "misdetection possible", …), which it would
// print on standard error, to the log instead: category "Decoding", debug level, one entry per line. FFmpeg
// keeps a single callback for the whole process, so the first call installs it with its sink and later calls
// change nothing. Every FFmpegDecoder calls it before touching FFmpeg.
void routeFFmpegLogToLogger(std::shared_ptr<LogSink> sink = LogSink::standard());

} // namespace tonaro
