/*
 * Writes known signals into DSF and DSDIFF files and measures what DSDToPCMDecoder gives back,
 * then checks the decimation filter and two container rules on their own. The parameterised tests
 * make one run of bytes per channel, store it with writeContainer, let makeDSDDecoder choose the
 * reader by extension and wrap that reader in DSDToPCMDecoder. A DSD byte holds eight one-bit
 * samples and yields one PCM frame, so byte counts per channel and frame counts are the same
 * number here. The filter tests work on the taps directly and need no file.
 */
#include "UlvicAudio/DSDDecimationFilter.h"
#include "UlvicAudio/DSDIFFDecoder.h"
#include "UlvicAudio/DSDToPCMDecoder.h"
#include "UlvicAudio/DSFDecoder.h"
#include "UlvicAudio/DecoderFactory.h"
#include "UlvicAudio/UlvicError.h"

#include "DecodeAll.h"
#include "support/AudioFixtures.h"
#include "support/DSDFixtures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <complex>
#include <numbers>

using namespace ulvic;
using tonaro::testing::DSDChannel;
using tonaro::testing::TemporaryDirectory;

namespace {

// 64 times 44100 one-bit samples per second and channel; dsd128 is twice that.
constexpr int64_t dsd64 = 2822400;
constexpr int64_t dsd128 = 5644800;

struct Tone {
    double amplitude;
    double phase; // radians, relative to a sine starting at t = 0
};

// Least-squares fit of a sine at `frequency` over whole periods of `samples` from `first` on.
Tone fitTone(const std::vector<float>& samples, double rate, double frequency, std::size_t first,
             std::size_t count) {
    double sineSum = 0.0, cosineSum = 0.0;
    for (std::size_t i = first; i < first + count; ++i) {
        // The angle uses the absolute index i, not i - first, so the phase found is relative to
        // the start of the stream even though the fit begins later.
        const double angle = 2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate;
        sineSum += samples[i] * std::sin(angle);
        cosineSum += samples[i] * std::cos(angle);
    }
    // Over whole periods, sine squared averages one half and sine times cosine averages zero.
    // Doubling the mean therefore gives a = A cos(phase) and b = A sin(phase), from which hypot
    // and atan2 recover the amplitude and the phase. A count that is not a whole number of periods
    // would skew both.
    const double a = 2.0 * sineSum / static_cast<double>(count);
    const double b = 2.0 * cosineSum / static_cast<double>(count);
    return {std::hypot(a, b), std::atan2(b, a)};
}

enum class Container { dsf, dsdiff };

struct DSDCase {
    std::string name;
    Container container;
    int64_t rate;
};

std::ostream& operator<<(std::ostream& stream, const DSDCase& value) {
    return stream << value.name;
}

std::filesystem::path writeContainer(const TemporaryDirectory& directory, Container container,
                                     const std::vector<DSDChannel>& channels, int64_t rate) {
    // The extension matters: makeDSDDecoder picks the reader by it, so it has to agree with the
    // bytes written below.
    const auto path = directory / (container == Container::dsf ? "2ch.dsf" : "2ch.dff");
    tonaro::testing::writeBytes(path, container == Container::dsf
                                          ? tonaro::testing::dsfBytes(channels, rate)
                                          : tonaro::testing::dsdiffBytes(channels, rate));
    return path;
}

// Holds no state, because each test needs its own signal and length and so writes its own file.
class DSDRoundTripTest : public ::testing::TestWithParam<DSDCase> {};

// A sigma-delta modulated 1 kHz sine (0.5) and 3 kHz sine (0.25) come back at the PCM rate, in time and at
// their level. The modulator's in-band noise lies near −85 dBFS, far below the tolerances used here.
TEST_P(DSDRoundTripTest, DecodesAModulatedSineBackToTheSignal) {
    const auto& param = GetParam();
    TemporaryDirectory directory;
    // For DSD64 this is 2822400 / 8 / 4 = 88200 bytes per channel, and so 88200 PCM frames at
    // 352800 Hz.
    const int64_t bytes = param.rate / 8 / 4; // a quarter of a second
    const std::vector<DSDChannel> channels{
        tonaro::testing::sigmaDeltaModulate(tonaro::testing::sineSignal(1000, 0.5), param.rate, bytes),
        tonaro::testing::sigmaDeltaModulate(tonaro::testing::sineSignal(3000, 0.25), param.rate, bytes)};
    const auto path = writeContainer(directory, param.container, channels, param.rate);

    DSDToPCMDecoder decoder(makeDSDDecoder(path));
    decoder.open();
    const auto format = decoder.processingFormat();
    EXPECT_EQ(format.sampleRate, static_cast<double>(param.rate) / 8.0);
    EXPECT_EQ(format.channelCount, 2);
    EXPECT_EQ(format.sampleFormat, SampleFormat::float32);
    EXPECT_FALSE(format.interleaved);
    EXPECT_EQ(decoder.frameLength(), bytes);
    EXPECT_TRUE(decoder.supportsSeeking());

    // Blocks of 5000 do not divide the length evenly, so the last call returns a short block and
    // the filter has to carry its history from one call to the next.
    const auto decoded = checks::decodeToEnd(decoder, 5000);
    ASSERT_EQ(static_cast<int64_t>(decoded[0].size()), bytes);
    const double pcmRate = format.sampleRate;
    // Skip the filter's run-in at the start; fit over 200 ms (whole periods of both tones).
    const auto first = static_cast<std::size_t>(pcmRate * 0.02);
    // At 352800 Hz the fit covers about 70560 frames after a run-in of about 7056, which ends well
    // before frame 88200. That is 200 periods of 1 kHz and 600 of 3 kHz.
    const auto count = static_cast<std::size_t>(pcmRate * 0.2);
    const auto left = fitTone(decoded[0], pcmRate, 1000, first, count);
    const auto right = fitTone(decoded[1], pcmRate, 3000, first, count);
    EXPECT_NEAR(left.amplitude, 0.5, 0.5 * 0.002); // ±0.02 dB
    EXPECT_NEAR(right.amplitude, 0.25, 0.25 * 0.002);
    // In time: one PCM sample is 0.018 rad of 1 kHz at DSD64; allow two DSD samples (the modulator's delay).
    EXPECT_NEAR(left.phase, 0.0, 0.005);
    // The same delay is three times the angle at 3 kHz, hence three times the tolerance. Two DSD64
    // samples are about 0.0045 rad at 1 kHz and 0.0134 rad at 3 kHz.
    EXPECT_NEAR(right.phase, 0.0, 0.015);
}

TEST_P(DSDRoundTripTest, FullScaleDSDDecodesToPlusAndMinusOne) {
    const auto& param = GetParam();
    TemporaryDirectory directory;
    const int64_t bytes = 4096 * 3;
    // All bits set is the highest level DSD can express and all bits clear the lowest, so the two
    // channels must settle at +1 and -1. This fixes both the filter's gain and the polarity of the
    // bits.
    const std::vector<DSDChannel> channels{DSDChannel(bytes, 0xFF), DSDChannel(bytes, 0x00)};
    const auto path = writeContainer(directory, param.container, channels, param.rate);
    DSDToPCMDecoder decoder(makeDSDDecoder(path));
    decoder.open();
    const auto decoded = checks::decodeToEnd(decoder);
    // Leaves out 100 frames at each end, where the filter's window reaches past the data and the
    // output is not yet, or no longer, at full level.
    for (std::size_t i = 100; i < static_cast<std::size_t>(bytes) - 100; ++i) {
        ASSERT_NEAR(decoded[0][i], 1.0f, 1e-5) << i;
        ASSERT_NEAR(decoded[1][i], -1.0f, 1e-5) << i;
    }
}

TEST_P(DSDRoundTripTest, SeekingDeliversTheSameFramesAsDecodingThrough) {
    const auto& param = GetParam();
    TemporaryDirectory directory;
    // Not a multiple of 4096, so the last DSF block is only partly filled: 20000 = 4 × 4096 +
    // 3616.
    const int64_t bytes = 20000;
    const std::vector<DSDChannel> channels{
        tonaro::testing::sigmaDeltaModulate(tonaro::testing::sineSignal(1000, 0.5), param.rate, bytes),
        tonaro::testing::sigmaDeltaModulate(tonaro::testing::sineSignal(5000, 0.4), param.rate, bytes)};
    const auto path = writeContainer(directory, param.container, channels, param.rate);
    DSDToPCMDecoder decoder(makeDSDDecoder(path));
    decoder.open();
    const auto whole = checks::decodeToEnd(decoder, 3000);
    // Covers the start, a frame whose filter window reaches back before the start, the last byte
    // of the first 4096-byte block, the final ten frames, and then a jump backwards.
    for (const int64_t target : {int64_t{0}, int64_t{5}, int64_t{4095}, int64_t{19990}, int64_t{12000}}) {
        SCOPED_TRACE("seek to " + std::to_string(target));
        decoder.seekToFrame(target);
        // Read in blocks of 777 where the first pass used 3000. The samples must still be equal
        // bit for bit, so neither the block size nor a seek may change the result: after a seek
        // the filter needs the bytes that precede the target.
        const auto part = checks::decodeToEnd(decoder, 777);
        ASSERT_EQ(static_cast<int64_t>(part[0].size()), bytes - target);
        for (std::size_t c = 0; c < 2; ++c)
            for (std::size_t i = 0; i < part[c].size(); ++i)
                ASSERT_EQ(part[c][i], whole[c][static_cast<std::size_t>(target) + i]) << c << " " << i;
    }
    decoder.seekToFrame(bytes + 10);
    EXPECT_TRUE(checks::decodeToEnd(decoder)[0].empty());
}

INSTANTIATE_TEST_SUITE_P(Containers, DSDRoundTripTest,
                         ::testing::Values(DSDCase{"DSF64", Container::dsf, dsd64},
                                           DSDCase{"DSF128", Container::dsf, dsd128},
                                           DSDCase{"DSDIFF64", Container::dsdiff, dsd64},
                                           DSDCase{"DSDIFF128", Container::dsdiff, dsd128}),
                         [](const auto& info) { return info.param.name; });

// Evaluates the filter's frequency response at one frequency and returns its level in dB, 0 dB
// being unchanged. Angles are counted from the middle tap, which only removes the filter's delay
// and leaves the level alone. A sum of exactly zero gives minus infinity, which still passes the
// stop-band check.
double responseDecibels(const std::vector<double>& taps, double frequency, double rate) {
    std::complex<double> sum = 0.0;
    const auto half = static_cast<double>(taps.size() / 2);
    for (std::size_t i = 0; i < taps.size(); ++i)
        sum += taps[i] *
               std::polar(1.0, -2.0 * std::numbers::pi * frequency * (static_cast<double>(i) - half) / rate);
    return 20.0 * std::log10(std::abs(sum));
}

TEST(DSDDecimationFilter, PassBandIsFlatWithinATenthOfADecibelTo20kHz) {
    for (const int64_t rate : {dsd64, dsd128}) {
        const DSDDecimationFilter filter(rate);
        // Starts at 0 Hz, where the response is simply the sum of the taps, so this also pins that
        // sum close to 1.
        for (double frequency = 0.0; frequency <= 20000.0; frequency += 250.0)
            ASSERT_NEAR(responseDecibels(filter.taps(), frequency, static_cast<double>(rate)), 0.0, 0.1)
                << rate << " Hz at " << frequency;
    }
}

TEST(DSDDecimationFilter, RejectsEverythingThatWouldFoldIntoTheOutputBand) {
    for (const int64_t rate : {dsd64, dsd128}) {
        const DSDDecimationFilter filter(rate);
        const double outputRate = static_cast<double>(rate) / 8.0;
        // Keeping one sample in eight folds whatever lies above half the output rate back below
        // it: at DSD64, 353800 Hz would land on 1000 Hz. The scan runs from there to half the DSD
        // rate, the highest frequency the input can hold.
        for (double frequency = outputRate / 2.0; frequency <= static_cast<double>(rate) / 2.0;
             frequency += 1000.0)
            ASSERT_LT(responseDecibels(filter.taps(), frequency, static_cast<double>(rate)), -110.0)
                << rate << " Hz at " << frequency;
    }
}

TEST(DSDDecimationFilter, IsSymmetricSoItsPhaseIsLinear) {
    const DSDDecimationFilter filter(dsd64);
    const auto& taps = filter.taps();
    // An odd count gives a middle tap, so the delay is a whole number of DSD samples.
    ASSERT_EQ(taps.size() % 2, 1u);
    for (std::size_t i = 0; i < taps.size() / 2; ++i)
        ASSERT_DOUBLE_EQ(taps[i], taps[taps.size() - 1 - i]);
}

TEST(DSDIFFDecoder, RefusesDSTCompressedFiles) {
    TemporaryDirectory directory;
    const auto path = directory / "dst.dff";
    tonaro::testing::writeBytes(
        path, tonaro::testing::dsdiffBytes({DSDChannel(1000, 0x69), DSDChannel(1000, 0x69)}, dsd64, "DST "));
    DSDIFFDecoder decoder(path);
    try {
        decoder.open();
        // Reached only if open() returned. FAIL() leaves the test at once and throws nothing, so
        // the handler below does not see it.
        FAIL() << "a DST file opened";
    } catch (const Error& error) {
        EXPECT_NE(error.description().find("DST"), std::string::npos) << error.description();
    }
    // A failed open has to leave the decoder closed, not half open.
    EXPECT_FALSE(decoder.isOpen());
}

TEST(DSFDecoder, KeepsTheDeclaredSampleCountInsideAPaddedLastBlock) {
    TemporaryDirectory directory;
    const auto path = directory / "short.dsf";
    // 5000 bytes per channel fill one and a bit blocks; the rest of the second block is padding.
    tonaro::testing::writeBytes(
        path, tonaro::testing::dsfBytes({DSDChannel(5000, 0xFF), DSDChannel(5000, 0x00)}, dsd64));
    DSFDecoder decoder(path);
    decoder.open();
    EXPECT_EQ(decoder.byteLength(), 5000);
    // Larger than the audio on purpose. 5000 = 4096 + 904, so 3192 bytes of padding follow in the
    // second block, and a reader that went by blocks would return some of them here.
    std::vector<uint8_t> left(6000), right(6000);
    uint8_t* channels[] = {left.data(), right.data()};
    EXPECT_EQ(decoder.read(channels, 6000), 5000);
    EXPECT_EQ(left[4999], 0xFF);
    EXPECT_EQ(right[4999], 0x00);
    // The end is reported as a count of 0, not as an error.
    EXPECT_EQ(decoder.read(channels, 6000), 0);
}

} // namespace
