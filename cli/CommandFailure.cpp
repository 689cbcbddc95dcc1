/*
 * Ends a command that failed on a file: the readable message is written in both modes, the JSON
 * object only in addition.
 */
#include "cli/CommandFailure.h"

#include "cli/Commands.h"
#include "cli/JsonForms.h"
#include "cli/TerminalText.h"

#include <cstdio>
#include <iostream>

namespace tonaro::cli {

int reportFailure(const TonaroError& error, bool asJson) {
    std::cerr << TerminalText(stderr).lines(error.message()) << std::endl;
    if (asJson)
        std::cout << jsonText(nlohmann::json{{"error", errorJson(error)}}) << std::endl;
    return exitFailure;
}

} // namespace tonaro::cli
