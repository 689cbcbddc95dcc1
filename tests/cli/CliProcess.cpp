/*
 * Starts the built tool directly and turns files or text into strings for the tests.
 */
#include "cli/CliProcess.h"

#include <fstream>
#include <iterator>

namespace tonaro::testing {

ProcessResult runCli(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), TONARO_CLI_PATH);
    return runProcess(arguments);
}

std::string fileContents(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    // Single quotes allow no escape inside, so a quote closes the word, adds \' and reopens it:
    // it's becomes 'it'\''s'.
    for (char character : text)
        quoted += character == '\'' ? std::string("'\\''") : std::string(1, character);
    return quoted + "'";
}

} // namespace tonaro::testing
