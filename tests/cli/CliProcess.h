#pragma once

#include "support/Process.h"

#include <filesystem>
#include <string>
#include <vector>

// What the command-line tests share: running the built tool and reading what it wrote.
namespace tonaro::testing {

// Runs build/tonaro-cli with `arguments` (the command name first), no shell involved.
ProcessResult runCli(std::vector<std::string> arguments);

// A file's bytes, or an empty string when it cannot be read.
std::string fileContents(const std::filesystem::path& path);

// `text` as one single-quoted word for the shell.
std::string shellQuoted(const std::string& text);

} // namespace tonaro::testing
