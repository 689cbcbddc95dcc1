#include "TonaroDSP/BitDepthAnalyzer.h"

#include <gtest/gtest.h>
#include <limits>
#include <random>

using namespace tonaro;

namespace {

// Stereo block of random integers of `bits` bits, as float samples (full scale ±1).
PCMBuffer integerNoise(int bits, int64_t frames, uint32_t seed) {
    std::mt19937 generator(seed);
    const int32_t limit = 1 << (bits - 1);
    std::uniform_int_distribution<int32_t> value(-limit, limit - 1);
    PCMBuffer buffer(2, frames);
    for (auto& channel : buffer.channels) {
        for (float& sample : channel)
            sample = static_cast<float>(value(generator)) / static_cast<float>(limit);
    }
    buffer.frameLength = frames;
    return buffer;
}

PCMBuffer constant(float value, int64_t frames) {
    PCMBuffer buffer(1, frames);
    std::fill(buffer.channels[0].begin(), buffer.channels[0].end(), value);
    buffer.frameLength = frames;
    return buffer;
}

} // namespace

TEST(BitDepthAnalyzerTests, FindsTheBitsTheSamplesUse) {
    struct Case {
        int sourceBits;
        int64_t expected;
    };
    // A 16-bit source read through a 24-bit container has its lowest 8 bits zero and reads 16.
    const Case cases[] = {{8, 8}, {16, 16}, {20, 20}, {24, 24}};
    for (const auto& c : cases) {
        BitDepthAnalyzer analyzer;
        for (uint32_t block = 0; block < 3; ++block)
            analyzer.process(integerNoise(c.sourceBits, 4096, block + 1));
        EXPECT_EQ(analyzer.effectiveBitDepth(), c.expected) << c.sourceBits << "-bit source";
    }
}

TEST(BitDepthAnalyzerTests, OneOddLeastSignificantBitMakesItTwentyFour) {
    BitDepthAnalyzer analyzer;
    analyzer.process(integerNoise(16, 1024, 3));
    EXPECT_EQ(analyzer.effectiveBitDepth(), 16);
    analyzer.process(constant(1.0f / 8388608.0f, 1)); // a single sample with the lowest 24-bit bit set
    EXPECT_EQ(analyzer.effectiveBitDepth(), 24);
}

TEST(BitDepthAnalyzerTests, NegativeSamplesKeepTheirTrailingZeros) {
    BitDepthAnalyzer analyzer;
    analyzer.process(constant(-0.5f, 16)); // −2^22: two's complement 0xC00000, 22 trailing zeros
    EXPECT_EQ(analyzer.effectiveBitDepth(), 2);
    analyzer.process(constant(-1.0f, 16));
    EXPECT_EQ(analyzer.effectiveBitDepth(), 2);
}

TEST(BitDepthAnalyzerTests, OffGridSampleMakesTheResultAbsentForTheRestOfTheRun) {
    BitDepthAnalyzer analyzer;
    analyzer.process(integerNoise(16, 512, 4));
    analyzer.process(constant(0.3f, 1));
    EXPECT_EQ(analyzer.effectiveBitDepth(), std::nullopt);
    analyzer.process(integerNoise(16, 512, 5));
    EXPECT_EQ(analyzer.effectiveBitDepth(), std::nullopt);
}

TEST(BitDepthAnalyzerTests, FloatNoiseAndBrokenSamplesHaveNoDepth) {
    for (float value : {1e-7f, std::numeric_limits<float>::quiet_NaN(), 1e6f, -1e6f}) {
        BitDepthAnalyzer analyzer;
        analyzer.process(constant(0.5f, 8));
        analyzer.process(constant(value, 8));
        EXPECT_EQ(analyzer.effectiveBitDepth(), std::nullopt) << value;
    }
}

TEST(BitDepthAnalyzerTests, SilenceAndEmptyBuffersGiveNothing) {
    BitDepthAnalyzer analyzer;
    EXPECT_EQ(analyzer.effectiveBitDepth(), std::nullopt);
    analyzer.process(constant(0.0f, 4096));
    EXPECT_EQ(analyzer.effectiveBitDepth(), std::nullopt);

    // frameLength 0 ignores whatever the storage holds.
    auto stale = constant(0.3f, 16);
    stale.frameLength = 0;
    analyzer.process(stale);
    analyzer.process(constant(0.25f, 4));
    EXPECT_EQ(analyzer.effectiveBitDepth(), 3);
}

TEST(BitDepthAnalyzerTests, ShorterBlocksAfterLongerOnesReadOnlyTheirValidFrames) {
    BitDepthAnalyzer analyzer;
    analyzer.process(integerNoise(16, 2048, 6));
    auto block = constant(0.5f, 64);
    std::fill(block.channels[0].begin() + 8, block.channels[0].end(), 1.0f / 8388608.0f); // stale tail
    block.frameLength = 8;
    analyzer.process(block);
    EXPECT_EQ(analyzer.effectiveBitDepth(), 16);
}
