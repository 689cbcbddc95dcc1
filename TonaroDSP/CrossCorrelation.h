#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tonaro::CrossCorrelation {

// The cross-correlation of a and b over the lags minLag…maxLag (inclusive): element i is
// Σₙ a[n]·b[n + minLag + i], samples outside either sequence counting as 0. Computed with one FFT
// convolution, so the cost depends on the lengths of a and b, not on the number of lags. Empty when
// maxLag < minLag.
std::vector<double> correlate(std::span<const float> a, std::span<const float> b, int64_t minLag,
                              int64_t maxLag);

} // namespace tonaro::CrossCorrelation
