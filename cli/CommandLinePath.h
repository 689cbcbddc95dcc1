#pragma once

#include <QString>

#include <filesystem>

namespace tonaro::cli {

// The file path a command-line argument names, with the argument's original bytes. Qt decodes arguments as
// UTF-8 and replaces invalid bytes, which would lose names that are not valid UTF-8, so the raw argument is
// recovered from the process's command line when one decodes to `argument`.
std::filesystem::path commandLinePath(const QString& argument);

} // namespace tonaro::cli
