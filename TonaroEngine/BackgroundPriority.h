#pragma once

#include "TonaroDomain/Logger.h"

namespace tonaro {

// Puts the calling thread below the user interface: a nice value 10 above its current one (at most 19) and
// the batch scheduling policy, both per thread on Linux and inherited by threads it starts. A refusal by the
// system is logged at debug level and otherwise ignored: the work still runs, only at normal priority.
void lowerCurrentThreadPriority(const Logger& logger);

} // namespace tonaro
