/*
 * Feeds constant signals through a gain ramp, so each output sample shows the gain that was
 * applied to it. The first test checks full rises and falls; the second turns the ramp around
 * midway and then jumps it.
 */
#include "TonaroPlayback/GainRamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using tonaro::GainRamp;

TEST(GainRamp, FadesInAndOutSmoothlyOverItsLength) {
    for (const auto& [from, to] : {std::pair{0.0f, 1.0f}, std::pair{1.0f, 0.0f}, std::pair{0.25f, 0.75f}}) {
        GainRamp ramp(240, from);
        ramp.setTarget(to);
        // 60 frames more than the ramp's 240, so the tail shows the gain holding at the target.
        std::vector<float> ones(300, 1.0f);
        ramp.apply(ones);
        EXPECT_NEAR(ones.front(), from, 1e-6);
        EXPECT_FLOAT_EQ(ones.back(), to);
        EXPECT_TRUE(ramp.settled());
        float largest = 0.0f;
        for (size_t i = 1; i < ones.size(); ++i) {
            largest = std::max(largest, std::abs(ones[i] - ones[i - 1]));
            EXPECT_TRUE(to > from ? ones[i] >= ones[i - 1] : ones[i] <= ones[i - 1]) << "monotone at " << i;
        }
        // A raised cosine moves at most π/2 × the average step per frame.
        EXPECT_LT(largest, std::abs(to - from) / 240.0f * 1.6f);
    }
}

TEST(GainRamp, ANewTargetMidwayStartsFromTheGainReachedSoFar) {
    GainRamp ramp(100, 0.0f);
    ramp.setTarget(1.0f);
    std::vector<float> first(50, 1.0f);
    ramp.apply(first);
    const float reached = ramp.current();
    ramp.setTarget(0.0f);
    std::vector<float> second(101, 1.0f);
    ramp.apply(second);
    EXPECT_NEAR(second.front(), reached, 1e-6) << "no jump where the direction turns";
    EXPECT_FLOAT_EQ(second.back(), 0.0f);
    ramp.jumpTo(0.5f);
    // Input 2.0 at gain 0.5 gives 1.0 from the first frame: a jump has no ramp.
    std::vector<float> third(3, 2.0f);
    ramp.apply(third);
    EXPECT_FLOAT_EQ(third[0], 1.0f);
}
