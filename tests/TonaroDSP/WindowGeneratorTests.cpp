/*
 * Checks generated window coefficients against the cosine formulas recomputed in double and
 * against short tables worked by hand. The two checks back each other up, since a mistake shared
 * by both formulas would still miss the tables. The remaining tests pin the symmetry of the
 * windows and the lengths for which the formulas give no useful result.
 */
#include "TonaroDSP/WindowGenerator.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace tonaro;

namespace {

// The coefficient formulas, evaluated independently in double precision.
double expected(WindowFunction window, int64_t i, int64_t n) {
    const double pi2 = 2.0 * std::numbers::pi;
    const auto x = static_cast<double>(i);
    switch (window) {
    case WindowFunction::hann:
        return 0.5 - 0.5 * std::cos(pi2 * x / static_cast<double>(n));
    case WindowFunction::hamming:
        return 0.54 - 0.46 * std::cos(pi2 * x / static_cast<double>(n));
    case WindowFunction::blackmanHarris: {
        // The divisor is n - 1, so n must be at least 2. At n = 2 and i = 1 the angle is a full
        // turn and the sum is 0.00006, the same as at i = 0.
        const double a = pi2 * x / static_cast<double>(n - 1);
        return 0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2 * a) - 0.01168 * std::cos(3 * a);
    }
    }
    // NaN fails every near comparison, so a window function without a case here cannot pass
    // unnoticed.
    return NAN;
}

} // namespace

TEST(WindowGeneratorTests, CoefficientsFollowTheFormulasAtSeveralLengths) {
    for (WindowFunction window : allWindowFunctions) {
        for (int64_t n : {2, 3, 4, 7, 256, 2048, 16384}) {
            auto w = WindowGenerator::coefficients(window, n);
            ASSERT_EQ(static_cast<int64_t>(w.size()), n);
            for (int64_t i = 0; i < n; ++i) {
                // One float rounding of a value in 0…1.
                ASSERT_NEAR(w[static_cast<size_t>(i)], expected(window, i, n), 1e-7)
                    << rawValue(window) << " n=" << n << " i=" << i;
            }
        }
    }
}

// For Hann with N = 4, i = 1 gives 0.5 - 0.5 * cos(pi/2) = 0.5 and i = 2 gives 1. For
// Blackman-Harris with N = 3, the middle angle is pi, so all four terms add up to 1.
TEST(WindowGeneratorTests, WorkedValues) {
    struct Case {
        WindowFunction window;
        std::vector<float> values;
    };
    // Periodic Hann and Hamming (denominator N), symmetric Blackman-Harris (denominator N − 1).
    const Case cases[] = {
        {WindowFunction::hann, {0.0f, 0.5f, 1.0f, 0.5f}},
        {WindowFunction::hamming, {0.08f, 0.54f, 1.0f, 0.54f}},
        {WindowFunction::blackmanHarris, {0.00006f, 1.0f, 0.00006f}},
    };
    for (const auto& c : cases) {
        auto w = WindowGenerator::coefficients(c.window, static_cast<int64_t>(c.values.size()));
        ASSERT_EQ(w.size(), c.values.size());
        for (size_t i = 0; i < w.size(); ++i)
            EXPECT_NEAR(w[i], c.values[i], 1e-6) << rawValue(c.window) << " i=" << i;
    }
}

TEST(WindowGeneratorTests, PeriodicWindowsAreNotSymmetricButBlackmanHarrisIs) {
    auto hann = WindowGenerator::coefficients(WindowFunction::hann, 8);
    EXPECT_EQ(hann[0], 0.0f);
    EXPECT_GT(hann[7], 0.0f); // a periodic window does not return to 0 at its last point
    auto blackmanHarris = WindowGenerator::coefficients(WindowFunction::blackmanHarris, 8);
    // Pairs 0 and 7 through 3 and 4 cover all eight points.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(blackmanHarris[i], blackmanHarris[7 - i], 1e-7);
}

// Length 1 must give 1 for every window: the Hann formula would give 0 there, and Blackman-Harris
// would divide by zero.
TEST(WindowGeneratorTests, DegenerateLengths) {
    for (WindowFunction window : allWindowFunctions) {
        EXPECT_TRUE(WindowGenerator::coefficients(window, 0).empty());
        EXPECT_TRUE(WindowGenerator::coefficients(window, -5).empty());
        EXPECT_EQ(WindowGenerator::coefficients(window, 1), std::vector<float>{1.0f});
    }
}
