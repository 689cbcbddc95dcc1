/*
 * Forwards log lines to the standard sink after lowering their level, and feeds Qt's messages
 * through the same route.
 */
#include "cli/CommandLineLogSink.h"

#include <QString>

namespace tonaro::cli {

std::shared_ptr<LogSink> CommandLineLogSink::shared() {
    // Created on first use and kept for the whole run, so every caller shares one sink.
    static const auto sink = std::make_shared<CommandLineLogSink>();
    return sink;
}

void CommandLineLogSink::write(LogLevel level, std::string_view subsystem, std::string_view category,
                               std::string_view message) {
    // Only info changes; errors keep their level.
    LogSink::standard()->write(level == LogLevel::info ? LogLevel::debug : level, subsystem, category,
                               message);
}

void CommandLineLogSink::qtMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    const Logger logger("Qt", shared());
    const std::string text = message.toStdString();
    if (type == QtCriticalMsg || type == QtFatalMsg)
        logger.error("%{public}s", {text});
    else
        logger.debug("%{public}s", {text});
}

} // namespace tonaro::cli
