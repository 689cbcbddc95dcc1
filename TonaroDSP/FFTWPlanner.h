#pragma once

namespace tonaro::FFTWPlanner {

// Makes FFTW's planner, which keeps shared state, safe for transforms planned on several threads at once.
// Call before planning; later calls do nothing.
void makeThreadSafe();

} // namespace tonaro::FFTWPlanner
