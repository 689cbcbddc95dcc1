#include "TonaroDSP/BitDepthAnalyzer.h"

#include "support/AudioFixtures.h"
#include "support/TemporaryDirectory.h"

#include <cstring>
#include <fstream>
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

namespace {

// Decodes a file with the ffmpeg tool to interleaved float and feeds it to an analyzer in blocks of 4096
// frames.
std::optional<int64_t> effectiveBitDepthOf(const std::filesystem::path& file,
                                           const std::filesystem::path& raw, int64_t channels) {
    tonaro::testing::generateWithFFmpeg({"-i", file.string(), "-f", "f32le"}, raw);
    std::ifstream stream(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    std::vector<float> interleaved(bytes.size() / sizeof(float));
    std::memcpy(interleaved.data(), bytes.data(), interleaved.size() * sizeof(float));
    BitDepthAnalyzer analyzer;
    PCMBuffer buffer(channels, 4096);
    const auto frames = static_cast<int64_t>(interleaved.size()) / channels;
    for (int64_t start = 0; start < frames; start += 4096) {
        buffer.frameLength = std::min<int64_t>(4096, frames - start);
        for (int64_t i = 0; i < buffer.frameLength; ++i) {
            for (int64_t c = 0; c < channels; ++c)
                buffer.channels[c][i] = interleaved[(start + i) * channels + c];
        }
        analyzer.process(buffer);
    }
    return analyzer.effectiveBitDepth();
}

} // namespace

TEST(BitDepthAnalyzerTests, DecodedFilesInTwentyFourBitContainers) {
    tonaro::testing::TemporaryDirectory folder;
    const std::string noise = "anoisesrc=color=white:amplitude=0.5:duration=2:sample_rate=44100";
    const auto sixteen = folder / "2ch-44100Hz-16bps.wav";
    const auto padded = folder / "2ch-44100Hz-16bps-in-24bps.flac";
    const auto full = folder / "2ch-44100Hz-24bps.flac";
    tonaro::testing::generateWithFFmpeg({"-f", "lavfi", "-i", noise, "-ac", "2", "-c:a", "pcm_s16le"},
                                        sixteen);
    tonaro::testing::generateWithFFmpeg(
        {"-i", sixteen.string(), "-c:a", "flac", "-sample_fmt", "s32", "-bits_per_raw_sample", "24"}, padded);
    tonaro::testing::generateWithFFmpeg({"-f", "lavfi", "-i", noise, "-ac", "2", "-c:a", "flac",
                                         "-sample_fmt", "s32", "-bits_per_raw_sample", "24"},
                                        full);
    EXPECT_EQ(effectiveBitDepthOf(padded, folder / "padded.f32", 2), 16);
    EXPECT_EQ(effectiveBitDepthOf(full, folder / "full.f32", 2), 24);
}
