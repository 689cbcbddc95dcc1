/*
 * Checks that a vector of power values is turned in place into decibels relative to a reference,
 * 10·log10(power / reference), and held between −200 and 40 dB.
 */
#include "TonaroDSP/DecibelConverter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

using namespace tonaro;

TEST(DecibelConverterTests, ConvertsAndClips) {
    struct Case {
        float power;
        float reference;
        float expected;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 0.0f},
        {10.0f, 1.0f, 10.0f},
        {0.01f, 1.0f, -20.0f},
        {2.0f, 4.0f, -3.0103f},
        {0.0f, 1.0f, -200.0f},   // −300 before clipping
        {1e6f, 1.0f, 40.0f},     // 60 before clipping
        {1e4f, 1.0f, 40.0f},     // exactly the ceiling
        {1e-20f, 1.0f, -200.0f}, // exactly the floor
        {std::numeric_limits<float>::infinity(), 1.0f, 40.0f},
        {std::numeric_limits<float>::quiet_NaN(), 1.0f, -200.0f}, // corrupt input reads as silence
    };
    std::vector<float> values;
    for (const auto& c : cases) {
        // The conversion overwrites its input, so the one-element vector is filled afresh for each
        // row; 2 against 4 gives 10·log10(0.5) = −3.0103.
        values.assign(1, c.power);
        DecibelConverter::convert(values, c.reference);
        // The tolerance absorbs float rounding in the logarithm.
        EXPECT_NEAR(values[0], c.expected, 1e-4) << "power " << c.power << " reference " << c.reference;
    }
}

TEST(DecibelConverterTests, EmptyArrayIsLeftAlone) {
    std::vector<float> values;
    DecibelConverter::convert(values, 1.0f);
    EXPECT_TRUE(values.empty());
}
