/*
 * Compares pairs of real audio files and checks what is reported about them: whether their samples
 * are identical, how far one is shifted against the other, and how their levels differ in each
 * frequency band. The files are made once for the whole suite from a single piece of noise, partly
 * through FFmpeg, and the tests only read them. Each comparison decodes both files, looks for the
 * alignment and then measures the stretch they share. Offsets are positive when the second file is
 * the later one, and band differences are positive when the first is the louder one.
 */
#include "TonaroDSP/AudioAligner.h"
#include "TonaroDecoding/DefaultProviders.h"
#include "TonaroDomain/TonaroError.h"
#include "TonaroEngine/AudioComparer.h"
#include "support/AudioFixtures.h"
#include "support/CapturingLogSink.h"
#include "support/ComparisonFixtures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace tonaro;
using namespace tonaro::testing;

namespace {

constexpr int rate = 44100;
constexpr double seconds = 8.0;
// LAME's encoder delay plus the MP3 decoder's own: what a decoder that ignores the gapless header plays
// first.
constexpr int64_t mp3Delay = 576 + 529;

// Every compared file made once from one swelling-noise piece.
class AudioComparerTest : public ::testing::Test {
  protected:
    // The folder has to exist before the first path is asked for, since every path is built from
    // it. The tests share these files, so a test that changed one would affect the others.
    static void SetUpTestSuite() {
        folder = std::make_unique<TemporaryDirectory>();
        const TestSignal piece = swellingNoise(rate, seconds, 1);
        writeWav16(path("piece.wav"), piece);
        // Puts the same piece 1234 frames later, about 28 ms, which is the offset the alignment
        // has to find.
        writeWav16(path("delayed.wav"), delayedSignal(piece, 1234));
        writeWav16(path("other.wav"), swellingNoise(rate, seconds, 2));
        writeWav16(path("mono.wav"), swellingNoise(rate, seconds, 1, 1));
        TestSignal altered = piece;
        // Moves one sample of the second channel, one second in, by a single 16-bit step: the
        // smallest change a 16-bit file can hold.
        altered.channels[1][rate] += 1.0f / 32768.0f;
        writeWav16(path("altered.wav"), altered);
        generateWithFFmpeg({"-i", path("piece.wav").string(), "-c:a", "flac"}, path("piece.flac"));
        generateWithFFmpeg({"-i", path("piece.wav").string(), "-c:a", "libmp3lame", "-b:a", "128k"},
                           path("piece.mp3"));
        // Without the header that tells decoders the codec's delay.
        generateWithFFmpeg(
            {"-i", path("piece.wav").string(), "-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0"},
            path("piece-plain.mp3"));
        generateWithFFmpeg({"-i", path("piece.wav").string(), "-ar", "32000", "-c:a", "pcm_s16le"},
                           path("piece-32k.wav"));
    }
    // Releases the folder when the suite ends instead of leaving it to the destruction of static
    // objects at exit.
    static void TearDownTestSuite() { folder.reset(); }

    static std::filesystem::path path(const std::string& name) { return *folder / name; }

    // Builds a new comparer for each call, so no state can pass from one comparison to the next.
    static AudioComparer::MeasuredComparison compare(const std::string& first, const std::string& second) {
        const AudioComparer comparer(DecoderRegistry(defaultProviders()),
                                     std::make_shared<CapturingLogSink>());
        return comparer.compare(path(first), path(second));
    }

    static inline std::unique_ptr<TemporaryDirectory> folder;
};

// An empty value has two sources: a band that exists but has no difference to report, and a band
// that is not there at all. Only the second records a failure, so a test that expects an empty
// value cannot pass because the band is missing. Exact comparison works because the bounds are
// whole numbers, which a double holds exactly.
std::optional<double> band(const ComparisonResult& result, double lower) {
    for (const auto& summary : result.bands)
        if (summary.lowerFrequency == lower)
            return summary.meanDifference;
    ADD_FAILURE() << "no band from " << lower << " Hz";
    return std::nullopt;
}

TEST_F(AudioComparerTest, SameSamplesAreIdenticalWhateverTheContainer) {
    struct Case {
        const char* first;
        const char* second;
        bool identical;
    };
    const Case cases[] = {
        {"piece.wav", "piece.wav", true},    {"piece.wav", "piece.flac", true},
        {"piece.wav", "altered.wav", false}, // one sample of one channel one step off
        {"piece.wav", "mono.wav", false},    // the same mix, one channel fewer
        {"piece.wav", "delayed.wav", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        const ComparisonResult result = compare(c.first, c.second).result;
        EXPECT_EQ(result.bitIdentical, c.identical);
        // Alignment and identity are separate answers: the altered, mono and delayed files all
        // align with the piece although none of them is identical to it.
        EXPECT_TRUE(result.alignment.aligned);
        if (c.identical) {
            EXPECT_EQ(result.alignment.offsetFrames, 0);
            // Requires the six bands first; with an empty list the loop below would pass without
            // checking anything.
            ASSERT_EQ(result.bands.size(), 6u);
            for (const auto& summary : result.bands)
                EXPECT_EQ(summary.meanDifference, 0.0) << summary.lowerFrequency;
        }
    }
}

TEST_F(AudioComparerTest, DelayWithSilenceIsFoundToTheSampleEitherWay) {
    struct Case {
        const char* first;
        const char* second;
        int64_t offset;
    };
    // Swapping the files only flips the sign of the offset.
    for (const Case c : {Case{"piece.wav", "delayed.wav", 1234}, Case{"delayed.wav", "piece.wav", -1234}}) {
        SCOPED_TRACE(c.first);
        const ComparisonResult result = compare(c.first, c.second).result;
        EXPECT_TRUE(result.alignment.aligned);
        EXPECT_EQ(result.alignment.offsetFrames, c.offset);
        EXPECT_DOUBLE_EQ(result.alignment.offsetSeconds, double(c.offset) / rate);
        EXPECT_GT(result.alignment.correlation, 0.99);
        // The delayed file is longer by 1234 frames, but only the stretch both files have counts,
        // which is the whole 8 s piece.
        EXPECT_DOUBLE_EQ(result.overlapSeconds, seconds);
        // Aligned, the shared stretches are the same samples.
        for (const auto& summary : result.bands)
            EXPECT_EQ(summary.meanDifference, 0.0) << summary.lowerFrequency;
    }
}

TEST_F(AudioComparerTest, MP3RoundTripLosesTheBandAboveItsLowPass) {
    // Through every decoder that reads both files, with and without the gapless header.
    int decoders = 0;
    for (const DecoderRegistry::Provider& provider : defaultProviders()) {
        const auto extensions = provider->supportedFileExtensions();
        // A decoder is of use here only if it reads both formats, because the registry below holds
        // nothing else to fall back on.
        if (!extensions.contains("mp3") || !extensions.contains("wav"))
            continue;
        ++decoders;
        for (const char* encoded : {"piece.mp3", "piece-plain.mp3"}) {
            SCOPED_TRACE(provider->name() + " " + encoded);
            const AudioComparer comparer(DecoderRegistry({provider}), std::make_shared<CapturingLogSink>());
            const ComparisonResult result = comparer.compare(path("piece.wav"), path(encoded)).result;
            EXPECT_TRUE(result.alignment.aligned);
            EXPECT_GT(result.alignment.sampleCorrelation, 0.8);
            EXPECT_FALSE(result.bitIdentical);
            // A decoder that honours the gapless header plays the original's frames from the first; one that
            // does not plays the codec's delay first.
            const bool delayRemoved = result.second.decodedFrameCount == result.first.decodedFrameCount;
            EXPECT_EQ(result.alignment.offsetFrames, delayRemoved ? 0 : mp3Delay);
            // The fallback values are chosen to fail: a band without a difference becomes 99 here,
            // which is not below 3, and 0 in the checks on the upper bands, which is not above 10
            // or 30.
            for (const double lower : {0.0, 4000.0, 8000.0, 12000.0})
                EXPECT_LT(std::abs(band(result, lower).value_or(99.0)), 3.0) << lower;
            // 128 kbit/s LAME cuts near 17 kHz: the original holds full-band noise there, the copy next to
            // nothing.
            EXPECT_GT(band(result, 20000.0).value_or(0.0), 30.0);
            EXPECT_GT(band(result, 16000.0).value_or(0.0), 10.0);
            EXPECT_TRUE(result.first.quality && result.second.quality);
        }
    }
    // Without this the test would pass having checked nothing when no decoder reads both formats.
    EXPECT_GE(decoders, 1);
}

TEST_F(AudioComparerTest, UnrelatedPiecesAreNotAlignedButStillCompared) {
    const ComparisonResult result = compare("piece.wav", "other.wav").result;
    EXPECT_FALSE(result.alignment.aligned);
    // The sample correlation decides here: below the threshold no offset is trusted, so it is
    // reported as 0 and both files are compared from their first frames over the full 8 s.
    EXPECT_LT(std::abs(result.alignment.sampleCorrelation), AudioAligner::sampleCorrelationThreshold);
    EXPECT_EQ(result.alignment.offsetFrames, 0);
    EXPECT_DOUBLE_EQ(result.overlapSeconds, seconds);
    for (const auto& summary : result.bands)
        EXPECT_TRUE(summary.meanDifference.has_value());
}

TEST_F(AudioComparerTest, DifferentRatesCompareOnlyTheCommonBand) {
    // Both orders are tried because the lower rate has to set the limits whichever file has it.
    for (const bool lowerFirst : {false, true}) {
        SCOPED_TRACE(lowerFirst);
        const ComparisonResult result = lowerFirst ? compare("piece-32k.wav", "piece.wav").result
                                                   : compare("piece.wav", "piece-32k.wav").result;
        EXPECT_TRUE(result.sampleRatesDiffer);
        EXPECT_FALSE(result.bitIdentical);
        // Half the lower rate, 32000 / 2, is the highest frequency both files can hold, and the
        // difference is laid out at that lower rate.
        EXPECT_EQ(result.commonBandLimit, 16000.0);
        EXPECT_EQ(result.difference.layout.sampleRate, 32000.0);
        EXPECT_TRUE(result.alignment.aligned);
        // Resampling need not keep the frames exactly in place, so one frame either way is
        // accepted.
        EXPECT_LE(std::abs(result.alignment.offsetFrames), 1);
        for (const double lower : {0.0, 4000.0, 8000.0})
            EXPECT_LT(std::abs(band(result, lower).value_or(99.0)), 1.0) << lower;
        // Above 16000 Hz one file has no content to compare, so these bands have to be listed but
        // stay empty; a number here would suggest a loss that was never measured.
        EXPECT_FALSE(band(result, 16000.0).has_value());
        EXPECT_FALSE(band(result, 20000.0).has_value());
    }
}

// The mono file holds the same signal as the mix of the stereo one, so the differences are exactly
// 0. The files still do not count as identical, because their channel counts differ.
TEST_F(AudioComparerTest, MonoAgainstStereoComparesTheMix) {
    const ComparisonResult result = compare("mono.wav", "piece.wav").result;
    EXPECT_EQ(result.first.info.channelCount, 1);
    EXPECT_EQ(result.second.info.channelCount, 2);
    EXPECT_FALSE(result.bitIdentical);
    EXPECT_TRUE(result.alignment.aligned);
    EXPECT_EQ(result.alignment.offsetFrames, 0);
    for (const auto& summary : result.bands)
        EXPECT_EQ(summary.meanDifference, 0.0) << summary.lowerFrequency;
}

TEST_F(AudioComparerTest, AFileThatCannotBeOpenedFailsTheComparison) {
    // Tries the missing file on either side, since the error has to reach the caller whichever of
    // the two cannot be opened. Only the selected branch of the conditional runs, so each pass
    // makes one comparison.
    for (const bool missingFirst : {true, false}) {
        const auto missing = path("missing.wav");
        const auto present = path("piece.wav");
        const AudioComparer comparer(DecoderRegistry(defaultProviders()),
                                     std::make_shared<CapturingLogSink>());
        EXPECT_THROW(missingFirst ? comparer.compare(missing, present) : comparer.compare(present, missing),
                     TonaroError);
    }
}

} // namespace
