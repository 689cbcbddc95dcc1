#pragma once

#include "TonaroDomain/TonaroError.h"

namespace tonaro::cli {

// Reports a command's failure on one file: the message on standard error (escaped on a terminal, since it may
// quote the file's name or extension) and, with --json, {"error": …} on standard output. Returns the failure
// status.
int reportFailure(const TonaroError& error, bool asJson);

} // namespace tonaro::cli
