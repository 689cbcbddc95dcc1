/*
 * Lowers the calling thread in two independent steps, nice value and then scheduling policy, so
 * that a refusal of one still leaves the other tried.
 */
#include "TonaroEngine/BackgroundPriority.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace tonaro {

void lowerCurrentThreadPriority(const Logger& logger) {
    const pid_t thread = gettid();
    // -1 is also a genuine nice value, so only errno, cleared beforehand, tells a failed read
    // apart.
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
    if (current == -1 && errno != 0) {
        logger.debug("No se pudo leer la prioridad del hilo: %{public}s", {std::strerror(errno)});
    } else if (setpriority(PRIO_PROCESS, static_cast<id_t>(thread), std::min(19, current + 10)) != 0) {
        logger.debug("No se pudo bajar la prioridad del hilo: %{public}s", {std::strerror(errno)});
    }
    sched_param parameters{};
    // SCHED_BATCH accepts no static priority but 0.
    parameters.sched_priority = 0;
    if (sched_setscheduler(thread, SCHED_BATCH, &parameters) != 0)
        logger.debug("No se pudo pasar el hilo a planificación por lotes: %{public}s",
                     {std::strerror(errno)});
}

} // namespace tonaro
