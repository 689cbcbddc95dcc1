#pragma once

#include <string>
#include <vector>

namespace tonaro::testing {

struct ProcessResult {
    int exitStatus = -1; // -1 when the program could not be started or was killed
    std::string standardOutput;
    std::string standardError;
};

// Runs a program (looked up on PATH) with the given arguments, no shell involved, and collects its output.
ProcessResult runProcess(const std::vector<std::string>& arguments);

// A program's output as its lines, without the line ends.
std::vector<std::string> splitLines(const std::string& text);

} // namespace tonaro::testing
