#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

namespace tonaro::cli {

// Parses the arguments of one command ("analyze", …) into `parser`; returns the Spanish usage problem (an
// unknown option or a missing value) when they do not parse.
std::optional<QString> parseArguments(QCommandLineParser& parser, const QString& command,
                                      const QStringList& arguments);

} // namespace tonaro::cli
