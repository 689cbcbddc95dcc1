/*
 * Checks how measurements of a spectrum's upper end become a verdict on a music file, with a
 * confidence and the finding behind it. Most tests are tables: a row pairs hand-written evidence
 * with a file description, and expectDecisions() passes both to QualityAnalyzer::decide(), so a
 * single rule can be tried without a spectrum. The others go through analyze(), mostly with
 * synthetic spectrograms, and look at the report it returns. Neighbouring rows often differ in
 * little, which pins the side of a limit or the order in which rules win.
 */
#include "TonaroDSP/QualityAnalyzer.h"

#include "SyntheticSpectrogram.h"

#include <algorithm>
#include <utility>
#include <vector>
#include <gtest/gtest.h>

using namespace tonaro;
using tonaro::testing::brickWall;
using tonaro::testing::syntheticSpectrogram;
using Verdict = QualityReport::Verdict;
using Confidence = QualityReport::Confidence;

namespace {

// Measurements for one row. The defaults describe a 44.1 kHz file that is full to its Nyquist
// frequency with nothing suspicious, so a row names only what departs from that. Rows use
// designated initializers, which C++ wants in declaration order, so swapping members here can stop
// the tables from compiling.
struct Evidence {
    double frequency = 22050;
    double steepness = 0;
    bool isWall = false;
    double knee = -1; // −1: same as the frequency
    double holes = 0;
    double segmentFraction = 0;
    std::optional<double> segmentCutoff = std::nullopt;
    // Set when the segments' walls have nothing above them anywhere, which turns a partial verdict
    // into one on the whole file.
    bool segmentsCoverFile = false;
    // Decibels lost by 750 Hz under the wall; 2 passes as flat and 5 as sloping in the rows below.
    double shoulderDrop = 0;
    double crossings = 0;

    CutoffDetector::Result result() const {
        CutoffDetector::Result r;
        r.frequency = frequency;
        // Any negative knee stands for unset, so 0 would be taken as a real knee at 0 Hz.
        r.kneeFrequency = knee < 0 ? frequency : knee;
        r.steepness = steepness;
        r.isWall = isWall;
        r.spectralHoleRatio = holes;
        r.lossySegmentFraction = segmentFraction;
        r.lossySegmentCutoff = segmentCutoff;
        r.lossySegmentsCoverFile = segmentsCoverFile;
        r.shoulderDrop = shoulderDrop;
        r.wallCrossingShare = crossings;
        return r;
    }
};

// The file a row pretends to have measured. Rows fill it by position, as in {44100, false, 128000,
// 2, "Opus"}, so a new member belongs at the end: put earlier, it would shift the values of
// existing rows.
struct File {
    double sampleRate = 44100;
    bool lossless = true;
    std::optional<int64_t> bitrate = std::nullopt;
    int64_t channels = 2;
    const char* codec = nullptr; // flac or mp3 when not given

    AudioFileInfo info() const {
        AudioFileInfo info;
        // Lossy rows carry this .flac path as well and still expect lossy verdicts, so the
        // extension must not sway the decision.
        info.path = "/music/track.flac";
        info.codecName = codec ? codec : lossless ? "flac" : "mp3";
        info.sampleRate = sampleRate;
        info.isLossless = lossless;
        info.bitrate = bitrate;
        info.channelCount = channels;
        // Lossy files declare no sample width. Where a test needs 16 bits declared, it overwrites
        // the 24 after calling info().
        info.bitsPerSample = lossless ? std::optional<int64_t>(24) : std::nullopt;
        info.frameCount = static_cast<int64_t>(sampleRate * 60);
        return info;
    }
};

struct Case {
    const char* name;
    File file;
    Evidence evidence;
    Verdict verdict;
    Confidence confidence;
};

// Compares verdict and confidence, not the finding. EXPECT is used and not ASSERT, so a wrong row
// is reported by name and the rows after it still run.
void expectDecisions(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        auto decision = QualityAnalyzer::decide(c.evidence.result(), c.file.info());
        EXPECT_EQ(decision.verdict, c.verdict) << c.name << ": got " << decision.verdict.caseName();
        EXPECT_EQ(decision.confidence, c.confidence) << c.name << ": got " << caseName(decision.confidence);
    }
}

const File lossless44{44100, true};
const File lossless48{48000, true};
const File lossless96{96000, true};

} // namespace

// The sample rate is judged first: the lossy 22.05 kHz file has a steep wall at 8 kHz and still
// gets the verdict on its rate. 42999 Hz is low and 44100 Hz, used in other tables, is not, so the
// limit lies between them.
TEST(QualityAnalyzerTests, LowSampleRateComesFirst) {
    expectDecisions({
        {"32 kHz lossless",
         {32000, true},
         {.frequency = 16000},
         Verdict::lowSampleRate(32000),
         Confidence::high},
        {"22.05 kHz lossy with a wall",
         {22050, false, 64000},
         {.frequency = 8000, .steepness = 80, .isWall = true},
         Verdict::lowSampleRate(22050),
         Confidence::high},
        {"42999 Hz", {42999, true}, {.frequency = 21000}, Verdict::lowSampleRate(42999), Confidence::high},
    });
}

// The verdict holds a quality class and whether the declared rate agrees with it. The d in the row
// names is the declared class minus the measured one, counting low, standard, good, high, veryHigh
// as 0 to 4. For 320k with a wall at 16 kHz that is 4 − 1 = 3, a sure mismatch; d = 2 is a
// mismatch with low confidence, and d = 1 or less agrees.
TEST(QualityAnalyzerTests, LossyFilesAreClassedAndComparedWithTheirDeclaredBitRate) {
    const Evidence wall20k{.frequency = 20000, .steepness = 60, .isWall = true};
    const Evidence wall16k{.frequency = 16000, .steepness = 60, .isWall = true};
    const Evidence wall17k5{.frequency = 17500, .steepness = 60, .isWall = true};
    // Mono rates are doubled before comparing, so 96k becomes 192k (good, 2) against a standard
    // wall (1). A band wider than the rate suggests still agrees: 21 kHz at 128k gives 1 − 4 = −3.
    // Without a declared rate there is nothing to compare, so agreement is assumed and confidence
    // falls to medium.
    expectDecisions({
        {"320k, wall at 20 kHz",
         {44100, false, 320000},
         wall20k,
         Verdict::lossy(LossyEstimate::veryHigh, true),
         Confidence::high},
        {"320k, wall at 16 kHz: re-encode (d = 3)",
         {44100, false, 320000},
         wall16k,
         Verdict::lossy(LossyEstimate::standard, false),
         Confidence::high},
        {"320k, wall at 17.5 kHz (d = 2)",
         {44100, false, 320000},
         wall17k5,
         Verdict::lossy(LossyEstimate::good, false),
         Confidence::low},
        {"mono 96k counts as 192k (d = 1)",
         {44100, false, 96000, 1},
         wall16k,
         Verdict::lossy(LossyEstimate::standard, true),
         Confidence::high},
        {"mono 128k counts as 256k (d = 2)",
         {44100, false, 128000, 1},
         wall16k,
         Verdict::lossy(LossyEstimate::standard, false),
         Confidence::low},
        {"stereo 128k (d = 0)",
         {44100, false, 128000, 2},
         wall16k,
         Verdict::lossy(LossyEstimate::standard, true),
         Confidence::high},
        {"stereo 96k (d = −1)",
         {44100, false, 96000, 2},
         wall16k,
         Verdict::lossy(LossyEstimate::standard, true),
         Confidence::high},
        {"no declared bit rate",
         {44100, false},
         wall16k,
         Verdict::lossy(LossyEstimate::standard, true),
         Confidence::medium},
        {"near full band is veryHigh",
         {44100, false, 128000},
         {.frequency = 21000},
         Verdict::lossy(LossyEstimate::veryHigh, true),
         Confidence::high},
        {"steep but no wall: high base",
         {44100, false, 128000},
         {.frequency = 16000, .steepness = 30},
         Verdict::lossy(LossyEstimate::standard, true),
         Confidence::high},
        {"gentle: medium base",
         {44100, false, 128000},
         {.frequency = 16000, .steepness = 10},
         Verdict::lossy(LossyEstimate::standard, true),
         Confidence::medium},
        {"gentle roll-off of the music, far below any codec's cut: the declared rate stands",
         {44100, false, 128000},
         {.frequency = 6000, .steepness = 5},
         Verdict::lossy(LossyEstimate::standard, true),
         Confidence::medium},
        {"lossy at 96 kHz, wall at 20 kHz",
         {96000, false, 320000},
         wall20k,
         Verdict::lossy(LossyEstimate::veryHigh, true),
         Confidence::high},
    });
}

// The same cutoff gives different classes for different codecs. At 17.42 kHz with 128k declared,
// AAC reads as standard and MP3 as good; both agree with the rate, since d is 0 and −1. The Opus
// rows at 20.34 kHz and the MP2 rows follow the declared rate instead, so one and the same Opus
// band is standard at 128k and low at 96k.
TEST(QualityAnalyzerTests, LossyCutoffsAreReadAsTheirCodecCutsThem) {
    // By frequency alone this wall would be veryHigh, like the 20 kHz one in the test before.
    const Evidence opusBand{.frequency = 20340, .steepness = 57, .isWall = true};
    expectDecisions({
        {"Opus 128k keeps its full band: the class is the declared one",
         {48000, false, 128000, 2, "Opus"},
         opusBand,
         Verdict::lossy(LossyEstimate::standard, true),
         Confidence::high},
        {"Opus 96k, the same band",
         {48000, false, 96000, 2, "Opus"},
         opusBand,
         Verdict::lossy(LossyEstimate::low, true),
         Confidence::high},
        {"Opus 256k with an MP3 128k's wall is still a re-encode",
         {48000, false, 256000, 2, "Opus"},
         {.frequency = 16000, .steepness = 60, .isWall = true},
         Verdict::lossy(LossyEstimate::standard, false),
         Confidence::low},
        {"MP2 256k: subbands dropped by content say nothing of the rate",
         {44100, false, 256000, 2, "MP2"},
         {.frequency = 15600, .steepness = 40, .isWall = true},
         Verdict::lossy(LossyEstimate::high, true),
         Confidence::high},
        {"MP2 192k cut at 12.4 kHz",
         {44100, false, 192000, 2, "MP2"},
         {.frequency = 12400, .steepness = 60, .isWall = true},
         Verdict::lossy(LossyEstimate::good, true),
         Confidence::high},
        {"AAC 128k cut at 17.4 kHz is a 128k stream",
         {44100, false, 128000, 2, "AAC"},
         {.frequency = 17420, .steepness = 79, .isWall = true},
         Verdict::lossy(LossyEstimate::standard, true),
         Confidence::high},
        {"AAC 256k with an AAC 128k's cut",
         {44100, false, 256000, 2, "AAC"},
         {.frequency = 17300, .steepness = 50, .isWall = true},
         Verdict::lossy(LossyEstimate::standard, false),
         Confidence::low},
        {"MP3 keeps the plain table at 17.4 kHz",
         {44100, false, 128000, 2, "MP3"},
         {.frequency = 17420, .steepness = 79, .isWall = true},
         Verdict::lossy(LossyEstimate::good, true),
         Confidence::high},
    });
}

TEST(QualityAnalyzerTests, NearFullBandLosslessFiles) {
    // The rows close in on the limits: a segment fraction of 0.19 is ignored, 0.3 gives medium
    // confidence and 0.4 high; a hole ratio of 0.0199 is ignored where 0.05 counts. The class of a
    // partial verdict comes from the segment cutoff, hence standard for 16000 and good for 19000,
    // though the whole file reaches 22050 Hz.
    expectDecisions({
        {"clean full band", lossless44, {.frequency = 22050}, Verdict::lossless(), Confidence::high},
        {"full band edge at 44.1 kHz",
         lossless44,
         {.frequency = 21388.5},
         Verdict::lossless(),
         Confidence::high},
        {"48 kHz at 21 kHz counts as near full band",
         lossless48,
         {.frequency = 21000},
         Verdict::lossless(),
         Confidence::high},
        {"96 kHz full band edge", lossless96, {.frequency = 46560}, Verdict::lossless(), Confidence::high},
        {"30 % of segments with a wall",
         lossless44,
         {.frequency = 22050, .segmentFraction = 0.3, .segmentCutoff = 16000},
         Verdict::partiallyLossy(LossyEstimate::standard, 0.3),
         Confidence::medium},
        {"50 % of segments with a wall",
         lossless44,
         {.frequency = 22050, .segmentFraction = 0.5, .segmentCutoff = 16000},
         Verdict::partiallyLossy(LossyEstimate::standard, 0.5),
         Confidence::high},
        {"segments outrank holes",
         lossless44,
         {.frequency = 22050, .holes = 0.05, .segmentFraction = 0.4, .segmentCutoff = 19000},
         Verdict::partiallyLossy(LossyEstimate::good, 0.4),
         Confidence::high},
        {"too few segments",
         lossless44,
         {.frequency = 22050, .segmentFraction = 0.19, .segmentCutoff = 16000},
         Verdict::lossless(),
         Confidence::high},
        {"a fraction without a cutoff is not partial",
         lossless44,
         {.frequency = 22050, .segmentFraction = 0.5},
         Verdict::lossless(),
         Confidence::high},
        {"holes",
         lossless44,
         {.frequency = 22050, .holes = 0.05},
         Verdict::fakeLossless(LossyEstimate::veryHigh),
         Confidence::low},
        {"holes just under the limit",
         lossless44,
         {.frequency = 22050, .holes = 0.0199},
         Verdict::lossless(),
         Confidence::high},
    });
}

// An early end in a 96 kHz file can mean upsampling, and the knee tells the source rate: 22200 Hz
// still gives 44100 although it lies above 22050, and 22800 gives 48000. Where a row sets no knee,
// the frequency stands in for it, so a gentle end at 22 kHz reads as 44100.
TEST(QualityAnalyzerTests, HighResolutionFilesEndingEarly) {
    // A wall at 16 kHz is too low for either source rate and counts as a codec's. The last row has
    // plenty of holes and segment walls, to show that the upsampling verdict comes before them.
    expectDecisions({
        {"96 kHz, wall at 22 kHz, knee 21 kHz",
         lossless96,
         {.frequency = 22000, .steepness = 80, .isWall = true, .knee = 21000},
         Verdict::upsampled(44100),
         Confidence::high},
        {"96 kHz, wall at 24 kHz, knee 23.5 kHz",
         lossless96,
         {.frequency = 24000, .steepness = 80, .isWall = true, .knee = 23500},
         Verdict::upsampled(48000),
         Confidence::high},
        {"knee at 22.2 kHz: a 44.1 kHz source with a wide converter",
         lossless96,
         {.frequency = 22400, .steepness = 80, .isWall = true, .knee = 22200},
         Verdict::upsampled(44100),
         Confidence::high},
        {"knee at 22.8 kHz: only a 48 kHz source has content there",
         lossless96,
         {.frequency = 23100, .steepness = 80, .isWall = true, .knee = 22800},
         Verdict::upsampled(48000),
         Confidence::high},
        {"gentle end at 22 kHz",
         lossless96,
         {.frequency = 22000, .steepness = 10},
         Verdict::upsampled(44100),
         Confidence::medium},
        {"96 kHz, wall at 16 kHz",
         lossless96,
         {.frequency = 16000, .steepness = 80, .isWall = true},
         Verdict::fakeLossless(LossyEstimate::standard),
         Confidence::high},
        {"segments and holes are not consulted",
         lossless96,
         {.frequency = 22000, .steepness = 10, .holes = 0.5, .segmentFraction = 0.9, .segmentCutoff = 16000},
         Verdict::upsampled(44100),
         Confidence::medium},
    });
}

TEST(QualityAnalyzerTests, UpsampledFilesHaveNothingAboveTheSourceNyquist) {
    // 96 kHz spectra whose music ends at `end`: level −40 dB, then falling 80 dB per kilohertz to a floor. A
    // converter leaves only the dither of the file's own width above the source's Nyquist (−178 dB per bin at
    // 24 bits, −130 dB at 16 bits); a recording that ends gently keeps a fainter but steady floor there.
    struct Case {
        const char* name;
        double end;
        float floor;
        int64_t bits;
        Verdict verdict;
        Confidence confidence;
    };
    // The two rows at −150 dB share one spectrum and differ only in width. That floor is 28 dB
    // over the 24-bit dither at −178, so it counts as recorded; it lies 20 dB under the 16-bit
    // dither at −130 and counts as empty there.
    const Case cases[] = {
        {"44.1 kHz source into 24 bits", 20500, -178, 24, Verdict::upsampled(44100), Confidence::high},
        {"44.1 kHz source into 16 bits", 20500, -130, 16, Verdict::upsampled(44100), Confidence::high},
        {"48 kHz source: content up to 22.5 kHz", 22500, -178, 24, Verdict::upsampled(48000), Confidence::high},
        {"a recording's floor 28 dB over 24-bit dither", 20500, -150, 24, Verdict::lossless(),
         Confidence::medium},
        {"a 16-bit file's floor is its dither", 20500, -150, 16, Verdict::upsampled(44100), Confidence::high},
    };
    for (const auto& c : cases) {
        auto spectrogram = syntheticSpectrogram(64, 1025, 96000, [&](int64_t, double f) {
            // The slope reaches a floor of −178 dB after (178 − 40) / 80 = 1.725 kHz, so music
            // ending at 20500 Hz meets it at 22225 Hz. The cast gives std::max two floats, as it
            // needs equal types.
            return std::max(c.floor, static_cast<float>(f < c.end ? -40.0 : -40.0 - 80.0 * (f - c.end) / 1000.0));
        });
        auto info = lossless96.info();
        info.bitsPerSample = c.bits;
        auto report = QualityAnalyzer::analyze(spectrogram, info, c.bits);
        // analyze() can return nothing, and the lines below dereference the report. ASSERT leaves
        // the whole test, so later rows are not run after a failure.
        ASSERT_TRUE(report) << c.name;
        EXPECT_EQ(report->verdict, c.verdict) << c.name << ": got " << report->verdict.caseName();
        EXPECT_EQ(report->confidence, c.confidence) << c.name;
    }
}

// Both spectra are about 26 dB down at 20650 Hz and end 47 dB down, so frequency and depth hardly
// tell them apart; the bend under the wall has to.
TEST(QualityAnalyzerTests, HighWallsCountOnlyWhenFlatToTheTop) {
    // Music whose treble lies at −80 dB per bin (−30 dB under 1 kHz) and ends at about 20.65 kHz, over 16-bit
    // dither 47 dB lower. A codec's low-pass keeps it flat to a few hundred hertz under its wall; a resampler at
    // 90 % bandwidth (48 → 44.1 kHz) bends down from a kilohertz lower, ever steeper: the shape measured on
    // rendered music, as (Hz, dB under the treble) points joined by straight lines.
    using Shape = std::vector<std::pair<double, double>>;
    const Shape codecShape{{20150, 0}, {20400, 3}, {20650, 26}, {20800, 47}};
    // Starts bending at 18650 Hz, 1500 Hz below the codec's first point, and is already 10.2 dB
    // down at 20150 Hz, where the codec's shape is still flat.
    const Shape resamplerShape{{18650, 0}, {19650, 2.6}, {19900, 5.2}, {20150, 10.2}, {20400, 16.5},
                               {20650, 25.8}, {20900, 36}, {21150, 47}};
    const auto ending = [](const Shape& shape) {
        return syntheticSpectrogram(64, 2049, 44100, [=](int64_t, double f) {
            if (f < 1000)
                return -30.0f;
            // The default serves both ends: nothing lost before the first point, and the full last
            // drop from the last point on, here −127 dB. A shape needs at least one point, since
            // front() and back() are read unchecked.
            double drop = f < shape.front().first ? 0.0 : shape.back().second;
            // Points must rise in frequency. Each step covers the stretch from the point before up
            // to, but not including, its own: at 20525 Hz the codec shape gives 3 + (26 − 3) × 125
            // / 250 = 14.5 dB, so −94.5 dB.
            for (size_t i = 1; i < shape.size(); ++i) {
                const auto [x0, y0] = shape[i - 1];
                const auto [x1, y1] = shape[i];
                if (f >= x0 && f < x1)
                    drop = y0 + (y1 - y0) * (f - x0) / (x1 - x0);
            }
            return static_cast<float>(-80.0 - drop);
        });
    };
    const auto codec = QualityAnalyzer::analyze(ending(codecShape), lossless44.info(), 16);
    ASSERT_TRUE(codec);
    EXPECT_EQ(codec->verdict, Verdict::fakeLossless(LossyEstimate::veryHigh));
    EXPECT_EQ(codec->confidence, Confidence::low);
    const auto resampled = QualityAnalyzer::analyze(ending(resamplerShape), lossless44.info(), 16);
    ASSERT_TRUE(resampled);
    EXPECT_EQ(resampled->verdict, Verdict::inconclusive());
    // The resampler's cutoff is still high and steep by itself, so the open verdict comes from the
    // slope below it and not from a weak edge.
    EXPECT_GE(resampled->cutoffFrequency, 20300);
    EXPECT_GE(resampled->cutoffSteepness, 25);

    // The same rule on bare numbers: at 20.6 kHz a shoulder drop of 2 dB gives a fake and 5 dB
    // leaves it open. At 19.5 kHz a drop of 5 no longer matters, and holes turn the open case back
    // into a fake, with medium confidence.
    expectDecisions({
        {"wall at 20.6 kHz, flat to 750 Hz under it",
         lossless44,
         {.frequency = 20600, .steepness = 37, .isWall = true, .shoulderDrop = 2},
         Verdict::fakeLossless(LossyEstimate::veryHigh),
         Confidence::low},
        {"wall at 20.6 kHz, 5 dB down 750 Hz under it",
         lossless44,
         {.frequency = 20600, .steepness = 37, .isWall = true, .shoulderDrop = 5},
         Verdict::inconclusive(),
         Confidence::low},
        {"a lower wall stays a codec's, whatever its shoulder",
         lossless44,
         {.frequency = 19500, .steepness = 37, .isWall = true, .shoulderDrop = 5},
         Verdict::fakeLossless(LossyEstimate::high),
         Confidence::medium},
        {"a sloping high wall with holes below it",
         lossless44,
         {.frequency = 20600, .steepness = 37, .isWall = true, .holes = 0.05, .shoulderDrop = 5},
         Verdict::fakeLossless(LossyEstimate::veryHigh),
         Confidence::medium},
    });
}

TEST(QualityAnalyzerTests, ASteepCutoffThatContentCrossesIsACodecsBand) {
    // A high-rate AAC encoder's wall at 20.9–21.1 kHz against a 95 % resampler's at 21.1–21.2 kHz: the shapes
    // match, but the codec lets content through above its wall now and then.
    expectDecisions({
        {"near full band, a wall crossed in 15 % of the moments",
         lossless44,
         {.frequency = 21081, .steepness = 46, .isWall = true, .crossings = 0.15},
         Verdict::fakeLossless(LossyEstimate::veryHigh),
         Confidence::low},
        {"a drop as steep as a wall's counts as one",
         lossless44,
         {.frequency = 21081, .steepness = 25, .crossings = 0.15},
         Verdict::fakeLossless(LossyEstimate::veryHigh),
         Confidence::low},
        {"the same wall, never crossed: a resampler's",
         lossless44,
         {.frequency = 21081, .steepness = 46, .isWall = true},
         Verdict::lossless(),
         Confidence::high},
        {"crossed in just under 5 %: the odd loud click",
         lossless44,
         {.frequency = 21081, .steepness = 46, .isWall = true, .crossings = 0.0499},
         Verdict::lossless(),
         Confidence::high},
        {"music thinning out by itself near the top, its attacks reaching past its end",
         lossless44,
         {.frequency = 21275, .steepness = 16.4, .crossings = 0.29},
         Verdict::lossless(),
         Confidence::high},
        {"a high wall sloping like a resampler's, but crossed",
         lossless44,
         {.frequency = 20900, .steepness = 39, .isWall = true, .shoulderDrop = 4.2, .crossings = 0.34},
         Verdict::fakeLossless(LossyEstimate::veryHigh),
         Confidence::low},
        {"a wall at 20.6 kHz sloping from a kilohertz under it, crossed",
         lossless44,
         {.frequency = 20600, .steepness = 37, .isWall = true, .shoulderDrop = 5, .crossings = 0.2},
         Verdict::fakeLossless(LossyEstimate::veryHigh),
         Confidence::low},
        {"the same wall, never crossed",
         lossless44,
         {.frequency = 20600, .steepness = 37, .isWall = true, .shoulderDrop = 5},
         Verdict::inconclusive(),
         Confidence::low},
        {"segments still outrank crossings",
         lossless44,
         {.frequency = 21081,
          .steepness = 46,
          .isWall = true,
          .segmentFraction = 0.5,
          .segmentCutoff = 16000,
          .crossings = 0.3},
         Verdict::partiallyLossy(LossyEstimate::standard, 0.5),
         Confidence::high},
        {"a high-resolution file ending at 21 kHz is judged by what lies above a lower rate's Nyquist",
         lossless96,
         {.frequency = 21000, .steepness = 40, .isWall = true, .crossings = 0.3},
         Verdict::upsampled(44100),
         Confidence::high},
        {"no codec cuts at 30 kHz",
         lossless96,
         {.frequency = 30000, .steepness = 40, .isWall = true, .shoulderDrop = 5, .crossings = 0.3},
         Verdict::lossless(),
         Confidence::medium},
    });
}

// The evidence line names what decided a lossless file was lossy, so each rule must say which it was, also
// when other measurements would have been enough on their own.
TEST(QualityAnalyzerTests, ALossySourcedVerdictNamesTheMeasurementThatDecided) {
    using Finding = QualityReport::Finding;
    // Several rows carry more evidence than they need, to fix which rule is asked first. At 20.6
    // kHz a flat top beats crossings and holes beat crossings, whereas near full band, at 21081
    // Hz, crossings beat holes. The steep wall at 16 kHz names the cutoff although there are holes
    // as well.
    const struct {
        const char* name;
        Evidence evidence;
        Finding finding;
    } cases[] = {
        {"a steep wall at 16 kHz",
         {.frequency = 16000, .steepness = 60, .isWall = true, .holes = 0.05},
         Finding::cutoff},
        {"a flat band up to a wall at 20.6 kHz",
         {.frequency = 20600, .steepness = 37, .isWall = true, .shoulderDrop = 2, .crossings = 0.3},
         Finding::flatTopWall},
        {"a sloping high wall with holes below it",
         {.frequency = 20600,
          .steepness = 37,
          .isWall = true,
          .holes = 0.05,
          .shoulderDrop = 5,
          .crossings = 0.3},
         Finding::spectralHoles},
        {"a sloping high wall, crossed",
         {.frequency = 20600, .steepness = 37, .isWall = true, .shoulderDrop = 5, .crossings = 0.2},
         Finding::wallCrossing},
        {"near full band, holey and crossed: the crossings",
         {.frequency = 21081, .steepness = 46, .isWall = true, .holes = 0.05, .crossings = 0.15},
         Finding::wallCrossing},
        {"near full band, holey", {.frequency = 22050, .holes = 0.05}, Finding::spectralHoles},
        {"a gentle roll-off with holes",
         {.frequency = 19000, .steepness = 10, .holes = 0.05},
         Finding::spectralHoles},
        {"every stretch's wall, nothing above it anywhere",
         {.frequency = 19900,
          .steepness = 19,
          .holes = 0.05,
          .segmentFraction = 0.81,
          .segmentCutoff = 19750,
          .segmentsCoverFile = true},
         Finding::segmentWalls},
    };
    for (const auto& c : cases) {
        const auto decision = QualityAnalyzer::decide(c.evidence.result(), lossless44.info());
        EXPECT_EQ(decision.verdict.verdictCase(), Verdict::Case::fakeLossless) << c.name;
        EXPECT_EQ(caseName(decision.finding), caseName(c.finding)) << c.name;
        // This overload takes the measurements directly, without a spectrogram; the same finding
        // must reach the report.
        const auto report = QualityAnalyzer::analyze(c.evidence.result(), lossless44.info(), 16);
        ASSERT_TRUE(report) << c.name;
        EXPECT_EQ(report->finding, c.finding) << c.name;
    }
}

// Steepness sets the confidence of a wall at 16 kHz: 60 gives high, 30 medium, and 40 is high even
// when isWall is false. After a gentle end, segments or holes decide; with neither, the 44.1 and
// 48 kHz files stay inconclusive, while 96 kHz content up to 40 kHz is lossless.
TEST(QualityAnalyzerTests, OtherLosslessFiles) {
    // Segment walls lose to a wall in the whole file, but win over a gentle roll-off. With
    // segmentsCoverFile set, a fraction of 0.81 gives a fake and no partial verdict. The 48 kHz
    // row at 20800 Hz pairs with the one at 21000 Hz that passed as near full band, so the limit
    // lies between them.
    expectDecisions({
        {"wall at 16 kHz, steepness 60",
         lossless44,
         {.frequency = 16000, .steepness = 60, .isWall = true},
         Verdict::fakeLossless(LossyEstimate::standard),
         Confidence::high},
        {"wall at 16 kHz, steepness 30",
         lossless44,
         {.frequency = 16000, .steepness = 30, .isWall = true},
         Verdict::fakeLossless(LossyEstimate::standard),
         Confidence::medium},
        {"steep without the wall test",
         lossless44,
         {.frequency = 16000, .steepness = 40},
         Verdict::fakeLossless(LossyEstimate::standard),
         Confidence::high},
        {"wall at 20.5 kHz",
         lossless44,
         {.frequency = 20500, .steepness = 60, .isWall = true},
         Verdict::fakeLossless(LossyEstimate::veryHigh),
         Confidence::low},
        {"96 kHz with a wall at 30 kHz",
         lossless96,
         {.frequency = 30000, .steepness = 60, .isWall = true},
         Verdict::fakeLossless(LossyEstimate::veryHigh),
         Confidence::low},
        {"whole-file wall outranks segments",
         lossless44,
         {.frequency = 16000,
          .steepness = 30,
          .isWall = true,
          .segmentFraction = 0.5,
          .segmentCutoff = 16000},
         Verdict::fakeLossless(LossyEstimate::standard),
         Confidence::medium},
        {"every segment's wall with nothing above it anywhere: the whole file is lossy",
         lossless44,
         {.frequency = 19900,
          .steepness = 19,
          .segmentFraction = 0.81,
          .segmentCutoff = 19750,
          .segmentsCoverFile = true},
         Verdict::fakeLossless(LossyEstimate::high),
         Confidence::high},
        {"gentle roll-off with segment walls",
         lossless44,
         {.frequency = 19000, .steepness = 10, .segmentFraction = 0.3, .segmentCutoff = 16000},
         Verdict::partiallyLossy(LossyEstimate::standard, 0.3),
         Confidence::medium},
        {"gentle roll-off with holes",
         lossless44,
         {.frequency = 19000, .steepness = 10, .holes = 0.05},
         Verdict::fakeLossless(LossyEstimate::good),
         Confidence::medium},
        {"96 kHz clean to 40 kHz",
         lossless96,
         {.frequency = 40000, .steepness = 10},
         Verdict::lossless(),
         Confidence::medium},
        {"gentle roll-off ending at 19 kHz",
         lossless44,
         {.frequency = 19000, .steepness = 10},
         Verdict::inconclusive(),
         Confidence::low},
        {"48 kHz just under near full band",
         lossless48,
         {.frequency = 20800, .steepness = 5},
         Verdict::inconclusive(),
         Confidence::low},
    });
}

TEST(QualityAnalyzerTests, ReportFromASpectrogram) {
    File file = lossless44;
    auto info = file.info();
    info.codecName = "flac";

    auto wall = QualityAnalyzer::analyze(brickWall(16000), info, 16);
    ASSERT_TRUE(wall);
    EXPECT_EQ(wall->verdict, Verdict::fakeLossless(LossyEstimate::standard));
    EXPECT_EQ(wall->confidence, Confidence::high);
    EXPECT_NEAR(wall->cutoffFrequency, 16000, 70);
    EXPECT_NEAR(wall->cutoffSteepness, 100, 2);
    EXPECT_EQ(wall->effectiveBitDepth, 16);
    EXPECT_EQ(wall->declaredBitDepth, 24);
    // File::info() declares 24 bits and 16 are passed in as measured, so 8 bits are padding.
    EXPECT_TRUE(wall->hasPaddedBits());
    EXPECT_EQ(wall->declaredBitrate, std::nullopt);
    EXPECT_EQ(wall->codecName, "flac");
    EXPECT_EQ(wall->sampleRate, 44100);

    // A level of −40 at every frequency has no end to find, which makes a full band. No measured
    // depth is given, and the report must leave it empty, not fall back on the declared 24.
    auto clean = QualityAnalyzer::analyze(
        syntheticSpectrogram(64, 1025, 44100, [](int64_t, double) { return -40; }), info, std::nullopt);
    ASSERT_TRUE(clean);
    EXPECT_EQ(clean->verdict, Verdict::lossless());
    EXPECT_EQ(clean->confidence, Confidence::high);
    EXPECT_EQ(clean->effectiveBitDepth, std::nullopt);

    // With −200 as both levels there is no signal to judge, and analyze() answers with no report
    // instead of a verdict.
    EXPECT_EQ(QualityAnalyzer::analyze(brickWall(16000, 44100, 64, -200, -200), info, 16), std::nullopt);

    // The wall at 10 kHz does not matter, since the 32 kHz rate settles the verdict first.
    auto low = QualityAnalyzer::analyze(brickWall(10000, 32000), File{32000, true}.info(), 16);
    ASSERT_TRUE(low);
    EXPECT_EQ(low->verdict, Verdict::lowSampleRate(32000));
}

TEST(QualityAnalyzerTests, ReportCarriesHolesAndKneeForUpsampledFiles) {
    // 96 kHz content that rolls off from 20 kHz to 22 kHz and stops at the 24-bit floor: the report gives the
    // knee, not the wall.
    auto spectrogram = syntheticSpectrogram(64, 1025, 96000, [](int64_t, double f) {
        // Three stretches: flat at −40 dB, a slope of 10 dB per kilohertz that nears −60 dB at 22
        // kHz, then a drop of 120 dB to the floor. The slope is what sets the knee apart from the
        // wall.
        if (f < 20000)
            return -40.0f;
        if (f < 22000)
            return static_cast<float>(-40 - 20 * (f - 20000) / 2000);
        return -180.0f;
    });
    // The detector runs on the same spectrogram by itself, so the report can be compared with its
    // exact values and no knee has to be written by hand.
    auto evidence = CutoffDetector::detect(spectrogram);
    ASSERT_TRUE(evidence);
    auto report = QualityAnalyzer::analyze(spectrogram, File{96000, true}.info(), 24);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->verdict, Verdict::upsampled(44100));
    EXPECT_EQ(report->confidence, Confidence::high);
    EXPECT_EQ(report->cutoffFrequency, evidence->kneeFrequency);
    // Makes sure knee and wall really differ here; if they were equal, the check above would also
    // pass for a report that gave the wall.
    EXPECT_LT(report->cutoffFrequency, evidence->frequency);
    EXPECT_EQ(report->spectralHoleRatio, evidence->spectralHoleRatio);
    EXPECT_EQ(report->wallCrossingShare, evidence->wallCrossingShare);
}

// A depth of 16 is passed in, yet the report of a lossy file leaves it out. A wall at 16 kHz and a
// rate of 128k are both standard, so the declared rate agrees.
TEST(QualityAnalyzerTests, LossyReportsHaveNoEffectiveBitDepth) {
    auto report = QualityAnalyzer::analyze(brickWall(16000), File{44100, false, 128000}.info(), 16);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->verdict, Verdict::lossy(LossyEstimate::standard, true));
    EXPECT_EQ(report->effectiveBitDepth, std::nullopt);
    EXPECT_EQ(report->declaredBitrate, 128000);
}
