#pragma once

#include "TonaroDomain/Logger.h"

#include <QtGlobal>

#include <memory>

namespace tonaro::cli {

// Where the command line's log lines go: the standard sink, with "info" lines lowered to "debug", so standard
// error carries only errors unless TONARO_DEBUG is set.
class CommandLineLogSink final : public LogSink {
  public:
    static std::shared_ptr<LogSink> shared();

    void write(LogLevel level, std::string_view subsystem, std::string_view category,
               std::string_view message) override;

    // A Qt message handler sending Qt's own messages (such as QStandardPaths' warnings) to category "Qt":
    // critical and fatal ones as errors, the rest as debug lines.
    static void qtMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
};

} // namespace tonaro::cli
