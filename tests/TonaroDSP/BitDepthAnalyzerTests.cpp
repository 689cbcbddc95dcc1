/*
 * Checks which bits of the 24-bit grid an analyzer reports as used by blocks of float samples.
 * Tests build PCMBuffer blocks, pass them to process and read effectiveBitDepth between or after
 * the blocks; the result gathers over all blocks fed to one analyzer, so the order of calls
 * matters and a fresh analyzer starts each run. Hand-worked cases come first, then files decoded
 * with ffmpeg, then a comparison with a plain scalar reference that is fed the very same blocks.
 */
#include "TonaroDSP/BitDepthAnalyzer.h"

#include "support/AudioFixtures.h"
#include "support/TemporaryDirectory.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <random>
#include <vector>

using namespace tonaro;

namespace {

// Stereo block of random integers of `bits` bits, as float samples (full scale ±1).
PCMBuffer integerNoise(int bits, int64_t frames, uint32_t seed) {
    std::mt19937 generator(seed);
    // For 16 bits the limit is 32768, so values run from −32768 to 32767 and samples from −1 to
    // 32767/32768. Dividing by a power of two is exact, and a float's 24-bit significand holds the
    // integers themselves, so up to 24 bits no sample leaves the grid.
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
    // −1.0 is −2^23 with 23 trailing zeros and alone would read 1 bit. The −0.5 block has already
    // set bit 22, and blocks only add bits, so the answer stays 2.
    analyzer.process(constant(-1.0f, 16));
    EXPECT_EQ(analyzer.effectiveBitDepth(), 2);
}

TEST(BitDepthAnalyzerTests, OffGridSampleMakesTheResultAbsentForTheRestOfTheRun) {
    BitDepthAnalyzer analyzer;
    analyzer.process(integerNoise(16, 512, 4));
    // 0.3f scales to 2516582.5, half a step from the nearest integers and far outside the 0.01
    // tolerance.
    analyzer.process(constant(0.3f, 1));
    EXPECT_EQ(analyzer.effectiveBitDepth(), std::nullopt);
    analyzer.process(integerNoise(16, 512, 5));
    EXPECT_EQ(analyzer.effectiveBitDepth(), std::nullopt);
}

TEST(BitDepthAnalyzerTests, FloatNoiseAndBrokenSamplesHaveNoDepth) {
    // 1e-7 scales to about 0.84, which is 0.16 away from 1; ±1e6 scales far beyond int32; NaN has
    // no distance to any integer at all.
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
    // 0.25 is 2^21, which gives 24 − 21 = 3. Had the 0.3 samples been read, the result would be
    // absent from here on.
    analyzer.process(constant(0.25f, 4));
    EXPECT_EQ(analyzer.effectiveBitDepth(), 3);
}

TEST(BitDepthAnalyzerTests, ShorterBlocksAfterLongerOnesReadOnlyTheirValidFrames) {
    BitDepthAnalyzer analyzer;
    analyzer.process(integerNoise(16, 2048, 6));
    auto block = constant(0.5f, 64);
    std::fill(block.channels[0].begin() + 8, block.channels[0].end(), 1.0f / 8388608.0f); // stale tail
    // Only the first 8 samples count. Reading the tail would set bit 0 and turn the 16 into 24.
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
    // Whole floats only: a trailing partial sample is dropped, as is a partial frame below. The
    // bytes are copied unconverted, so f32le needs a little-endian host.
    std::vector<float> interleaved(bytes.size() / sizeof(float));
    std::memcpy(interleaved.data(), bytes.data(), interleaved.size() * sizeof(float));
    BitDepthAnalyzer analyzer;
    PCMBuffer buffer(channels, 4096);
    const auto frames = static_cast<int64_t>(interleaved.size()) / channels;
    for (int64_t start = 0; start < frames; start += 4096) {
        // The one buffer is reused, so the last block must shorten frameLength. Two seconds at
        // 44100 Hz are 88200 frames: 21 full blocks and a last one of 2184, with the previous
        // block's samples still behind it.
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
    // Made from the 16-bit WAV, so the extra 8 bits carry nothing; the next file takes the noise
    // straight from the generator and fills all 24.
    tonaro::testing::generateWithFFmpeg(
        {"-i", sixteen.string(), "-c:a", "flac", "-sample_fmt", "s32", "-bits_per_raw_sample", "24"}, padded);
    tonaro::testing::generateWithFFmpeg({"-f", "lavfi", "-i", noise, "-ac", "2", "-c:a", "flac",
                                         "-sample_fmt", "s32", "-bits_per_raw_sample", "24"},
                                        full);
    EXPECT_EQ(effectiveBitDepthOf(padded, folder / "padded.f32", 2), 16);
    EXPECT_EQ(effectiveBitDepthOf(full, folder / "full.f32", 2), 24);
}

namespace {

// The rule the analyzer implements, written the plain way: round every scaled sample half away from zero,
// fail on a distance above 0.01, OR the integers. The analyzer's branch-free loop must agree with it exactly.
class ReferenceBitDepth {
  public:
    // State carries over between calls, and after a first failure later blocks are ignored, which
    // matches the analyzer's result staying absent.
    void process(const PCMBuffer& buffer) {
        if (buffer.frameLength < 1 || exceeds_)
            return;
        for (const auto& channel : buffer.channels) {
            // A channel shorter than frameLength is skipped whole rather than read past its end;
            // the others still count.
            if (exceeds_ || channel.size() < static_cast<size_t>(buffer.frameLength))
                continue;
            for (int64_t i = 0; i < buffer.frameLength && !exceeds_; ++i) {
                const float x = channel[static_cast<size_t>(i)] * 8388608.0f;
                // 2147483520 is the largest float below 2^31, so lround's result fits an int32.
                // Larger values and NaN become 0 here, and the distance check then rejects them.
                const auto rounded =
                    std::abs(x) <= 2147483520.0f ? static_cast<int32_t>(std::lround(x)) : int32_t{0};
                // Written as a negated <= because comparisons with NaN are false: with a plain >
                // 0.01 a NaN would pass as 0.
                if (!(std::abs(x - static_cast<float>(rounded)) <= 0.01f))
                    exceeds_ = true;
                else
                    mask_ |= rounded;
            }
        }
    }
    std::optional<int64_t> result() const {
        if (exceeds_ || mask_ == 0)
            return std::nullopt;
        // The extra bit 23 caps the trailing zeros at 23, so the result is at least 1: a lone 2.0
        // scales to 2^24 and reads 1, not 0.
        return 24 - std::countr_zero(static_cast<uint32_t>(mask_) | 0x800000u);
    }

  private:
    // OR of the scaled integers. Two's complement leaves a negative value's trailing zeros as they
    // are, so signs need no handling.
    int32_t mask_ = 0;
    bool exceeds_ = false;
};

constexpr float lsb = 1.0f / 8388608.0f; // one step of the 24-bit grid

// Samples around every boundary of the rule: zeros of both signs, exact halves (which round differently half
// to even and half away from zero), the tolerance edge, the end of float integers, the int32 limit and
// values no integer holds.
std::vector<float> trickySamples() {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 256 scales to 2^31, one past int32, and −256 to −2^31, which would fit but lies over the
    // symmetric bound; their neighbours towards zero scale to ±2147483520, the largest magnitude
    // still accepted.
    std::vector<float> samples = {0.0f,
                                  -0.0f,
                                  1.0f,
                                  -1.0f,
                                  0.5f,
                                  -0.5f,
                                  0.3f,
                                  1e-7f,
                                  -1e-7f,
                                  256.0f,
                                  -256.0f,
                                  std::nextafter(256.0f, 0.0f),
                                  std::nextafter(-256.0f, 0.0f),
                                  1e6f,
                                  -1e6f,
                                  inf,
                                  -inf,
                                  nan,
                                  -nan,
                                  std::numeric_limits<float>::max(),
                                  std::numeric_limits<float>::denorm_min(),
                                  -std::numeric_limits<float>::denorm_min(),
                                  std::numeric_limits<float>::min()};
    for (float integer : {0.0f, 1.0f, 2.0f, 3.0f, 4194303.0f, 8388607.0f}) {
        for (float sign : {1.0f, -1.0f}) {
            const float base = sign * integer;
            for (float offset : {0.5f, 0.01f, 0.99f, 0.25f, 0.75f}) {
                const float x = base + sign * offset;
                // With base −3 and offset 0.5, x is −3.5, joined by its float neighbours towards
                // and away from zero. Scaling by a power of two is exact, so multiplying by 2^23
                // gives back precisely this x.
                samples.push_back(x * lsb);
                samples.push_back(std::nextafter(x, 0.0f) * lsb);
                samples.push_back(std::nextafter(x, sign * inf) * lsb);
            }
        }
    }
    // From 2^22 the float grid is 0.5 apart, from 2^23 on it holds integers only, up to the int32 limit.
    for (float x : {4194304.5f, 4194305.5f, 8388607.5f, 8388608.0f, 8388609.0f, 16777216.0f, 16777218.0f,
                    2147483520.0f, 2147483648.0f, 1073741824.0f, 1073741952.0f}) {
        samples.push_back(x * lsb);
        samples.push_back(-x * lsb);
    }
    return samples;
}

PCMBuffer blockOf(const std::vector<std::vector<float>>& channels) {
    PCMBuffer buffer(static_cast<int64_t>(channels.size()), static_cast<int64_t>(channels[0].size()));
    buffer.channels = channels;
    buffer.frameLength = static_cast<int64_t>(channels[0].size());
    return buffer;
}

} // namespace

TEST(BitDepthAnalyzerTests, AgreesWithThePlainRuleOnEveryTrickySample) {
    for (float sample : trickySamples()) {
        // Alone, after a 16-bit block, and at every position of a block long enough for the vector loop.
        for (size_t frames : {size_t{1}, size_t{300}, size_t{513}}) {
            // For 513 frames the sample sits at 0, 256 and 512. The last index is left over after
            // full vectors of any even width, so the tail of a loop is reached too.
            for (size_t position : {size_t{0}, frames / 2, frames - 1}) {
                std::vector<float> channel(frames, 0.25f);
                channel[position] = sample;
                const auto buffer = blockOf({channel});
                BitDepthAnalyzer analyzer;
                ReferenceBitDepth reference;
                analyzer.process(buffer);
                reference.process(buffer);
                ASSERT_EQ(analyzer.effectiveBitDepth(), reference.result())
                    << "sample " << sample << " (" << sample * 8388608.0f << " steps), " << frames
                    << " frames, at " << position;
            }
        }
    }
}

TEST(BitDepthAnalyzerTests, AgreesWithThePlainRuleOnRandomBlocks) {
    const auto tricky = trickySamples();
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        std::mt19937 generator(seed);
        std::uniform_int_distribution<int> bitsOf(1, 24);
        std::uniform_int_distribution<size_t> lengthOf(1, 1100);
        std::uniform_int_distribution<size_t> pick(0, tricky.size() - 1);
        std::uniform_real_distribution<float> chance(0.0f, 1.0f);
        const int bits = bitsOf(generator);
        // Rarer tricky samples in later seeds, so that some runs go the whole way on the grid.
        const float trickyShare = seed % 4 == 0 ? 0.0f : 0.002f / static_cast<float>(seed);
        BitDepthAnalyzer analyzer;
        ReferenceBitDepth reference;
        // Comparing after each of the six blocks also checks the state carried between calls.
        for (int block = 0; block < 6; ++block) {
            const size_t frames = lengthOf(generator);
            const int32_t limit = 1 << (bits - 1);
            std::uniform_int_distribution<int32_t> value(-limit, limit - 1);
            std::vector<std::vector<float>> channels(2, std::vector<float>(frames));
            for (auto& channel : channels) {
                for (float& sample : channel) {
                    // chance lies in [0, 1), so a share of 0 never picks a tricky sample. Seed 1's
                    // share of 0.002 gives about 4 in a block of 1100 stereo frames.
                    sample = chance(generator) < trickyShare
                                 ? tricky[pick(generator)]
                                 : static_cast<float>(value(generator)) / static_cast<float>(limit);
                }
            }
            const auto buffer = blockOf(channels);
            analyzer.process(buffer);
            reference.process(buffer);
            ASSERT_EQ(analyzer.effectiveBitDepth(), reference.result())
                << "seed " << seed << ", block " << block << ", " << frames << " frames";
        }
    }
}
