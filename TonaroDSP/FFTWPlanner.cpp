/*
 * Switches on FFTW's planner locking once; concurrent callers wait until that is done.
 */
#include "TonaroDSP/FFTWPlanner.h"

#include <fftw3.h>
#include <mutex>

namespace tonaro::FFTWPlanner {

void makeThreadSafe() {
    static std::once_flag once;
    std::call_once(once, [] { fftwf_make_planner_thread_safe(); });
}

} // namespace tonaro::FFTWPlanner
