#pragma once

#include "TonaroDomain/WindowFunction.h"

#include <cstdint>
#include <vector>

namespace tonaro::WindowGenerator {

// Window coefficients of the given length: empty for length ≤ 0, {1} for length 1. Hann and Hamming are
// periodic (denominator length), Blackman-Harris is symmetric (denominator length − 1); none is normalised.
std::vector<float> coefficients(WindowFunction window, int64_t length);

} // namespace tonaro::WindowGenerator
