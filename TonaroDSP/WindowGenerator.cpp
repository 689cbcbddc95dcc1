/*
 * Computes window coefficients in double precision from cosine sums and narrows each to float,
 * with short lengths answered before the loop.
 */
#include "TonaroDSP/WindowGenerator.h"

#include <cmath>
#include <numbers>

namespace tonaro::WindowGenerator {

std::vector<float> coefficients(WindowFunction window, int64_t length) {
    if (length <= 0)
        return {};
    // Also keeps the n - 1 denominator below from being zero.
    if (length == 1)
        return {1.0f};
    std::vector<float> result(static_cast<size_t>(length));
    const double twoPi = 2.0 * std::numbers::pi;
    const auto n = static_cast<double>(length);
    for (int64_t i = 0; i < length; ++i) {
        const auto x = static_cast<double>(i);
        double value = 0.0;
        switch (window) {
        case WindowFunction::hann:
            // For length 4 this gives 0, 0.5, 1, 0.5; the closing 0 would be the first value of
            // the next period.
            value = 0.5 * (1.0 - std::cos(twoPi * x / n));
            break;
        case WindowFunction::hamming:
            value = 0.54 - 0.46 * std::cos(twoPi * x / n);
            break;
        case WindowFunction::blackmanHarris: {
            // Dividing by n - 1 puts the same small value, 0.00006, at both ends.
            const double a = twoPi * x / (n - 1.0);
            value =
                0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2.0 * a) - 0.01168 * std::cos(3.0 * a);
            break;
        }
        }
        result[static_cast<size_t>(i)] = static_cast<float>(value);
    }
    return result;
}

} // namespace tonaro::WindowGenerator
