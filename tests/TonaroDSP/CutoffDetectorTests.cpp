#include "TonaroDSP/CutoffDetector.h"

#include "SyntheticSpectrogram.h"
#include "TonaroDSP/ChannelMixer.h"
#include "TonaroDSP/QualityAnalyzer.h"
#include "TonaroDSP/SpectrogramBuilder.h"
#include "support/AudioFixtures.h"
#include "support/TemporaryDirectory.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

using namespace tonaro;
using tonaro::testing::brickWall;
using tonaro::testing::syntheticSpectrogram;

namespace {

constexpr double binWidth44k = 22050.0 / 1024; // Hz per bin at 44.1 kHz with 2048 points

} // namespace

TEST(CutoffDetectorTests, BrickWallLowPassAtSixteenKilohertz) {
    auto result = CutoffDetector::detect(brickWall(16000));
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isWall);
    EXPECT_NEAR(result->frequency, 16000, 3 * binWidth44k);
    EXPECT_NEAR(result->steepness, 100, 2);
    // The smoothing (±7 bins) spreads the step, so the knee lands a few bins under the cutoff.
    EXPECT_LE(result->kneeFrequency, result->frequency);
    EXPECT_GE(result->kneeFrequency, result->frequency - 8 * binWidth44k);
    EXPECT_NEAR(result->levelAboveCutoff, -140, 0.5);
    EXPECT_EQ(result->spectralHoleRatio, 0.0);           // the band 14 kHz…cutoff − 600 Hz is flat
    EXPECT_EQ(result->lossySegmentCutoff, std::nullopt); // 64 columns are too few for segments
    EXPECT_EQ(result->averageSpectrum.size(), 1025u);
}

TEST(CutoffDetectorTests, FullBandSpectrumFallsBackToTheTopBin) {
    auto result =
        CutoffDetector::detect(syntheticSpectrogram(64, 1025, 44100, [](int64_t, double) { return -40; }));
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->isWall);
    EXPECT_DOUBLE_EQ(result->frequency, 22050);
    EXPECT_NEAR(result->steepness, 0, 1e-3);
    EXPECT_NEAR(result->levelAboveCutoff, -40, 1e-3);
    EXPECT_EQ(result->spectralHoleRatio, 0.0);
    EXPECT_EQ(result->lossySegmentFraction, 0.0);
}

TEST(CutoffDetectorTests, SmallStepIsNotAWall) {
    // 10 dB is below the 25 dB minimum drop; every bin is within 90 dB of the peak, so the fallback gives the
    // top.
    auto result = CutoffDetector::detect(brickWall(16000, 44100, 64, -40, -50));
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->isWall);
    EXPECT_DOUBLE_EQ(result->frequency, 22050);
}

TEST(CutoffDetectorTests, FallbackStopsAtTheLastBinWithinNinetyDecibelsOfThePeak) {
    // A gentle slope (no 25 dB drop across ±500 Hz) from −20 dB at 10 kHz down 1 dB per 100 Hz: −110 dB
    // (peak − 90) is reached at 19 kHz.
    auto spectrogram = syntheticSpectrogram(64, 1025, 44100, [](int64_t, double f) {
        return f < 10000 ? -20.0f : static_cast<float>(-20 - (f - 10000) / 100);
    });
    auto result = CutoffDetector::detect(spectrogram);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->isWall);
    EXPECT_NEAR(result->frequency, 19000, 2 * binWidth44k);
    EXPECT_NEAR(result->steepness, 10, 1); // 1000 Hz of slope across the cutoff
}

TEST(CutoffDetectorTests, KneeMarksWhereTheRollOffStarts) {
    // Flat −40 dB to 14 kHz, a linear slope to −70 dB at 16 kHz, then the wall. The level falls 12 dB under
    // the median 4…8 kHz below the cutoff (−40 dB) at 14.8 kHz. The slope makes the largest drops lie at the
    // low end of the refinement span, so the wall itself is placed a few hundred hertz under the step.
    auto spectrogram = syntheticSpectrogram(64, 1025, 44100, [](int64_t, double f) {
        if (f < 14000)
            return -40.0f;
        if (f < 16000)
            return static_cast<float>(-40 - 30 * (f - 14000) / 2000);
        return -140.0f;
    });
    auto result = CutoffDetector::detect(spectrogram);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isWall);
    EXPECT_GT(result->frequency, 15500);
    EXPECT_LT(result->frequency, 16050);
    EXPECT_NEAR(result->kneeFrequency, 14800, 4 * binWidth44k);
}

TEST(CutoffDetectorTests, TooSmallOrTooQuietGivesNothing) {
    struct Case {
        const char* name;
        Spectrogram spectrogram;
    };
    const Case cases[] = {
        {"8 bins", syntheticSpectrogram(10, 8, 44100, [](int64_t, double) { return -20; })},
        {"no columns", Spectrogram(SpectrogramLayout{0, 1025, 44100, 0}, std::vector<float>{})},
        {"no sample rate", syntheticSpectrogram(10, 1025, 0, [](int64_t, double) { return -20; })},
        {"every column at or below −75 dB",
         syntheticSpectrogram(10, 1025, 44100, [](int64_t, double) { return -75; })},
        {"silence", brickWall(16000, 44100, 10, -200, -200)},
        // One loud bin in one column: the column counts as loud, but the smoothed average peaks near −190 dB.
        {"smoothed peak below −100 dB",
         syntheticSpectrogram(10, 1025, 44100,
                              [](int64_t c, double f) { return c == 0 && f == 0 ? -70.0f : -200.0f; })},
        {"values shorter than the layout", Spectrogram(SpectrogramLayout{10, 1025, 44100, 1}, -200.0f)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CutoffDetector::detect(c.spectrogram), std::nullopt) << c.name;

    auto truncated = brickWall(16000);
    truncated.values.resize(truncated.values.size() / 2);
    EXPECT_EQ(CutoffDetector::detect(truncated), std::nullopt);

    auto nineBins =
        CutoffDetector::detect(syntheticSpectrogram(10, 9, 44100, [](int64_t, double) { return -20; }));
    EXPECT_TRUE(nineBins);
}

TEST(CutoffDetectorTests, QuietColumnsDoNotDiluteTheAverage) {
    // Half the columns are near-silent (peak −80 dB): the average uses only the loud ones, so levels stay at
    // −40.
    auto spectrogram = syntheticSpectrogram(64, 1025, 44100, [](int64_t c, double f) {
        if (c % 2)
            return -80.0f;
        return f < 16000 ? -40.0f : -140.0f;
    });
    auto result = CutoffDetector::detect(spectrogram);
    ASSERT_TRUE(result);
    EXPECT_NEAR(result->averageSpectrum[100], -40, 1e-3);
    EXPECT_NEAR(result->steepness, 100, 2);
}

TEST(CutoffDetectorTests, SmoothingIsACentredMeanThatShrinksAtTheEnds) {
    const std::vector<float> input{0, 3, 6, 9, 30};
    EXPECT_EQ(CutoffDetector::smoothed(input, 1), (std::vector<float>{1.5f, 3, 6, 15, 19.5f}));
    EXPECT_EQ(CutoffDetector::smoothed(input, 0), input);
    EXPECT_EQ(CutoffDetector::smoothed(std::vector<float>{7}, 3), std::vector<float>{7});
    EXPECT_EQ(CutoffDetector::smoothed(input, 10), std::vector<float>(5, 9.6f));
}

TEST(CutoffDetectorTests, WallSearchTakesTheMiddleOfThePlateauOfLargestDrops) {
    // A step between bins 49 and 50: the drop across ±2 bins is maximal for j = 48…51; the wall is bin 49.
    std::vector<float> step(100);
    for (size_t i = 0; i < step.size(); ++i)
        step[i] = i < 50 ? 0.0f : -60.0f;
    EXPECT_EQ(CutoffDetector::findWall(step, 2, 10, 25, 20), 49);
    // The lowest bin bounds the search.
    EXPECT_EQ(CutoffDetector::findWall(step, 2, 60, 25, 20), std::nullopt);
    // Content returning above the wall to within the 20 dB margin of the level under it: no wall.
    std::fill(step.begin() + 80, step.end(), -10.0f);
    EXPECT_EQ(CutoffDetector::findWall(step, 2, 10, 25, 20), std::nullopt);
    // Too few bins for the half-width.
    EXPECT_EQ(CutoffDetector::findWall(std::vector<float>(5, 0.0f), 2, 0, 25, 20), std::nullopt);
}

TEST(CutoffDetectorTests, HoleRatioCountsDeadCellsOfTheUpperBand) {
    // Every tenth bin from 14 kHz upward is dead (60 dB under its neighbours) in the loud columns; the band
    // runs to 19.5 kHz (bins 650…906), of which 26 bins are dead. The quiet columns (reference median −100
    // dB) do not count.
    auto spectrogram = syntheticSpectrogram(40, 1025, 44100, [](int64_t c, double f) {
        if (c >= 30)
            return -100.0f;
        const auto bin = static_cast<int64_t>(std::lround(f / binWidth44k));
        return bin >= 650 && bin % 10 == 0 ? -100.0f : -40.0f;
    });
    auto result = CutoffDetector::detect(spectrogram);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->isWall);
    EXPECT_NEAR(result->spectralHoleRatio, 26.0 / 257.0, 1e-9);

    struct Case {
        double limitHz;
        double expected;
    };
    const Case cases[] = {
        {14400, 0.0},          // a cutoff of 15 kHz: the band would be less than 1000 Hz wide
        {14999, 0.0},          // still under 1000 Hz
        {15000, 5.0 / 48.0},   // bins 650…697
        {25000, 26.0 / 257.0}, // capped at 19.5 kHz
    };
    for (const auto& c : cases)
        EXPECT_NEAR(CutoffDetector::spectralHoleRatio(spectrogram, c.limitHz), c.expected, 1e-9) << c.limitHz;
}

TEST(CutoffDetectorTests, CrossingShareCountsLoudMomentsWithContentAboveTheCutoff) {
    // A wall at 20.5 kHz over a floor (16-bit dither at −125 dB, or a 24-bit one); above it, in some of the
    // 100 loud columns, content at a given level from 20.9 kHz up. The last 20 columns are silent and do not
    // count.
    struct Case {
        const char* name;
        float floor;             // dB per bin above the wall
        int64_t crossingColumns; // the first ones of the loud columns
        float crossingLevel;     // dB per bin, from 20.9 kHz to Nyquist
        double cutoffHz;
        double expected;
    };
    const Case cases[] = {
        {"steady dither: a fixed filter", -125, 0, -125, 20500, 0.0},
        {"a codec's band widening in 30 columns", -125, 30, -95, 20500, 0.3},
        {"rising 9 dB is within the noise's own sway", -125, 30, -116, 20500, 0.0},
        {"rising just over 10 dB counts", -125, 30, -114.9f, 20500, 0.3},
        {"open in 95 of 100 columns: that is the band itself, not a crossing", -125, 95, -95, 20500, 0.0},
        {"a cutoff 650 Hz under Nyquist leaves 150 Hz: too narrow to look at", -125, 30, -95, 21400, 0.0},
        {"24 bits: a resampler's leakage over the floor but under 16-bit dither", -165, 30, -135, 20500, 0.0},
        {"24 bits: a codec's band, over 16-bit dither", -165, 30, -100, 20500, 0.3},
    };
    for (const auto& c : cases) {
        auto spectrogram = syntheticSpectrogram(120, 1025, 44100, [&](int64_t column, double f) {
            if (column >= 100)
                return -180.0f;
            if (f < 20500)
                return -40.0f;
            return column < c.crossingColumns && f >= 20900 ? c.crossingLevel : c.floor;
        });
        EXPECT_NEAR(CutoffDetector::wallCrossingShare(spectrogram, c.cutoffHz), c.expected, 1e-9) << c.name;
    }
    // detect measures it above its own cutoff.
    auto crossed = syntheticSpectrogram(100, 1025, 44100, [](int64_t column, double f) {
        if (f < 20500)
            return -40.0f;
        return column < 20 && f >= 20900 ? -95.0f : -125.0f;
    });
    auto result = CutoffDetector::detect(crossed);
    ASSERT_TRUE(result);
    EXPECT_GT(result->frequency, 20000);
    EXPECT_LT(result->frequency, 20600);
    EXPECT_NEAR(result->wallCrossingShare, 0.2, 1e-9);
    EXPECT_EQ(CutoffDetector::detect(brickWall(20500))->wallCrossingShare, 0.0);
}

TEST(CutoffDetectorTests, SegmentsFindAWallInPartOfTheFile) {
    auto wallInFirst = [](int64_t wallColumns) {
        return [=](int64_t c, double f) { return c < wallColumns && f >= 16000 ? -140.0f : -40.0f; };
    };
    struct Case {
        const char* name;
        int64_t columns;
        int64_t wallColumns;
        std::optional<double> cutoff;
        double fraction;
    };
    const Case cases[] = {
        {"95 columns: no segments", 95, 95, std::nullopt, 0.0},
        {"96 columns: 2 segments", 96, 48, 16000, 0.5},
        {"767 columns: 15 segments", 767, 767, 16000, 1.0},
        {"768 columns, first half", 768, 384, 16000, 0.5},
        {"1000 columns, first 30 %", 1000, 375, 16000, 6.0 / 16.0},
        {"no wall anywhere", 800, 0, std::nullopt, 0.0},
    };
    for (const auto& c : cases) {
        auto segments = CutoffDetector::segmentAnalysis(
            syntheticSpectrogram(c.columns, 1025, 44100, wallInFirst(c.wallColumns)));
        ASSERT_EQ(segments.cutoff.has_value(), c.cutoff.has_value()) << c.name;
        if (c.cutoff) {
            EXPECT_NEAR(*segments.cutoff, *c.cutoff, 3 * binWidth44k) << c.name;
        }
        EXPECT_DOUBLE_EQ(segments.fraction, c.fraction) << c.name;
        // The map: contiguous stretches over the whole duration, a wall exactly where the columns have one.
        const int64_t count = c.columns < 96 ? 0 : c.columns > 767 ? 16 : c.columns / 48;
        ASSERT_EQ(static_cast<int64_t>(segments.segments.size()), count) << c.name;
        const double duration = static_cast<double>(c.columns) * 0.05;
        for (int64_t i = 0; i < count; ++i) {
            const SegmentEvidence& segment = segments.segments[static_cast<size_t>(i)];
            const int64_t first = i * c.columns / count, end = (i + 1) * c.columns / count;
            EXPECT_DOUBLE_EQ(segment.startTime, static_cast<double>(first) * 0.05) << c.name << " " << i;
            EXPECT_DOUBLE_EQ(segment.endTime, static_cast<double>(end) * 0.05) << c.name << " " << i;
            EXPECT_TRUE(segment.isAnalysed) << c.name << " " << i;
            // A stretch counts as walled when most of its columns are.
            EXPECT_EQ(segment.hasWall(), c.wallColumns - first > (end - first) / 2) << c.name << " " << i;
            if (segment.wallFrequency)
                EXPECT_NEAR(*segment.wallFrequency, 16000, 3 * binWidth44k) << c.name << " " << i;
        }
        if (count > 0)
            EXPECT_DOUBLE_EQ(segments.segments.back().endTime, duration) << c.name;
    }
}

TEST(CutoffDetectorTests, SegmentsIgnoreHighWallsQuietSegmentsAndDisagreeingWalls) {
    // 16 segments of 50 columns: 4 with a wall at 16 kHz, 2 at 12 kHz, 2 at 21 kHz (not listed), 4 mostly
    // quiet (not analysed), 4 full band. Listed walls: 4 × 16 kHz, 2 × 12 kHz → median 16 kHz, 4 agree, 12
    // analysed.
    auto spectrogram = syntheticSpectrogram(800, 1025, 44100, [](int64_t c, double f) {
        const int64_t segment = c / 50;
        if (segment < 4)
            return f >= 16000 ? -140.0f : -40.0f;
        if (segment < 6)
            return f >= 12000 ? -140.0f : -40.0f;
        if (segment < 8)
            return f >= 21000 ? -140.0f : -40.0f;
        if (segment < 12)
            return c % 50 < 20 ? -40.0f : -90.0f; // 40 % loud columns: below the half needed
        return -40.0f;
    });
    auto segments = CutoffDetector::segmentAnalysis(spectrogram);
    ASSERT_TRUE(segments.cutoff);
    EXPECT_NEAR(*segments.cutoff, 16000, 3 * binWidth44k);
    EXPECT_DOUBLE_EQ(segments.fraction, 4.0 / 12.0);
    // Each stretch as found: listed walls at 16 and 12 kHz, none for the 21 kHz ones, quiet ones unjudged.
    ASSERT_EQ(segments.segments.size(), 16u);
    for (size_t i = 0; i < 16; ++i) {
        const SegmentEvidence& segment = segments.segments[i];
        EXPECT_EQ(segment.isAnalysed, i < 8 || i >= 12) << i;
        ASSERT_EQ(segment.hasWall(), i < 6) << i;
        if (segment.wallFrequency)
            EXPECT_NEAR(*segment.wallFrequency, i < 4 ? 16000 : 12000, 3 * binWidth44k) << i;
    }
    // detect() hands the same map on.
    EXPECT_EQ(CutoffDetector::detect(spectrogram)->segments, segments.segments);
}

TEST(CutoffDetectorTests, SegmentWallsNeedNothingAboveThem) {
    // 800 columns (16 segments) with content at −40 dB up to 19.5 kHz. What lies above decides: the
    // quantisation noise a lossy decoder leaves (−130 dB) or a steady noise bed of the recording (−105 dB,
    // tape hiss about 17 dB over 16-bit dither). `fullBandFrom` segments on have content to Nyquist.
    struct Case {
        const char* name;
        float above;
        int64_t fullBandFrom;
        std::optional<double> cutoff;
        double fraction;
        bool coversFile;
    };
    const Case cases[] = {
        {"codec wall in every segment", -130, 16, 19500, 1.0, true},
        {"codec wall in the first half", -130, 8, 19500, 0.5, false},
        {"a noise bed above the end of the music", -105, 16, std::nullopt, 0.0, false},
    };
    for (const auto& c : cases) {
        auto segments = CutoffDetector::segmentAnalysis(
            syntheticSpectrogram(800, 1025, 44100, [&](int64_t col, double f) {
                return f < 19500 || col / 50 >= c.fullBandFrom ? -40.0f : c.above;
            }));
        ASSERT_EQ(segments.cutoff.has_value(), c.cutoff.has_value()) << c.name;
        if (c.cutoff) {
            EXPECT_NEAR(*segments.cutoff, *c.cutoff, 3 * binWidth44k) << c.name;
        }
        EXPECT_DOUBLE_EQ(segments.fraction, c.fraction) << c.name;
        EXPECT_EQ(segments.coversFile, c.coversFile) << c.name;
    }
    // The empty level sits a few dB over 16-bit dither through the transform, whatever its size.
    EXPECT_NEAR(CutoffDetector::emptyBandLevel({1, 1025, 44100, 1}), -115.7, 0.1);
    EXPECT_NEAR(CutoffDetector::emptyBandLevel({1, 4097, 44100, 1}), -121.7, 0.1);
}

namespace {

std::vector<float> readFloats(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

// Decodes any file to 44.1 kHz mono float with the ffmpeg tool, runs the builder at default settings and
// detects.
std::optional<CutoffDetector::Result> detectFile(const std::filesystem::path& file,
                                                 const tonaro::testing::TemporaryDirectory& folder) {
    const auto raw = folder / (file.stem().string() + ".f32");
    tonaro::testing::generateWithFFmpeg({"-i", file.string(), "-ac", "1", "-f", "f32le"}, raw);
    const auto samples = readFloats(raw);
    auto builder =
        SpectrogramBuilder::make(SpectrogramSettings{}, static_cast<int64_t>(samples.size()), 24, 44100);
    Spectrogram spectrogram(builder->layout(), Spectrogram::emptyValue);
    for (size_t start = 0; start < samples.size(); start += 16384) {
        auto block =
            std::span<const float>(samples).subspan(start, std::min<size_t>(16384, samples.size() - start));
        for (const auto& chunk : builder->append(block))
            spectrogram.apply(chunk);
    }
    for (const auto& chunk : builder->finish())
        spectrogram.apply(chunk);
    EXPECT_TRUE(spectrogram.isComplete());
    return CutoffDetector::detect(spectrogram);
}

} // namespace

TEST(CutoffDetectorTests, EncodedNoiseShowsTheCodecWallAndPlainNoiseDoesNot) {
    tonaro::testing::TemporaryDirectory folder;
    const auto wav = folder / "2ch-44100Hz-white-noise.wav";
    const auto mp3 = folder / "2ch-44100Hz-128cbr.mp3";
    tonaro::testing::generateWithFFmpeg({"-f", "lavfi", "-i",
                                         "anoisesrc=color=white:amplitude=0.3:duration=12:sample_rate=44100",
                                         "-ac", "2"},
                                        wav);
    tonaro::testing::generateWithFFmpeg({"-i", wav.string(), "-c:a", "libmp3lame", "-b:a", "128k"}, mp3);

    auto encoded = detectFile(mp3, folder);
    ASSERT_TRUE(encoded);
    EXPECT_TRUE(encoded->isWall);
    // The encoder's low-pass at 128 kbit/s sits between 16 and 17 kHz.
    EXPECT_GT(encoded->frequency, 15500);
    EXPECT_LT(encoded->frequency, 17500);
    EXPECT_GT(encoded->steepness, 25);

    auto plain = detectFile(wav, folder);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->isWall);
    EXPECT_GT(plain->frequency, 21500);
    EXPECT_LT(plain->spectralHoleRatio, 0.01);
}

TEST(CutoffDetectorTests, AnAACEncodersWallIsCrossedWhereAResamplersIsNot) {
    // A chord of bright notes made at 48 kHz, brought to 44.1 kHz by a resampler whose filter ends at 95 % of
    // the band (a genuine master), and through an ordinary resampler into FFmpeg's AAC encoder at 256 kbit/s.
    // Both end in a wall near 21 kHz; the encoder opens its band in some stretches, the filter never does.
    tonaro::testing::TemporaryDirectory folder;
    const auto master = folder / "chord-48000Hz.wav";
    const auto resampled = folder / "chord-resampled-95.wav";
    const auto aac = folder / "chord-aac-256k.m4a";
    tonaro::testing::generateWithFFmpeg(
        {"-f", "lavfi", "-i",
         "aevalsrc=0.2*(mod(220*t\\,1)+mod(277.2*t\\,1)+mod(329.6*t\\,1)-1.5)*exp(-3*mod(t\\,0.5)):s=48000:d=2",
         "-af", "lowpass=f=14000", "-ac", "2", "-c:a", "pcm_f32le"},
        master);
    tonaro::testing::generateWithFFmpeg({"-i", master.string(), "-af",
                                         "aresample=44100:resampler=soxr:cutoff=0.95:precision=28", "-c:a",
                                         "pcm_s16le"},
                                        resampled);
    tonaro::testing::generateWithFFmpeg({"-i", master.string(), "-af", "aresample=44100:resampler=soxr:precision=28",
                                         "-c:a", "aac", "-b:a", "256k"},
                                        aac);

    AudioFileInfo flac;
    flac.codecName = "flac";
    flac.sampleRate = 44100;
    flac.isLossless = true;
    flac.channelCount = 2;
    flac.bitsPerSample = 16;

    const auto genuine = detectFile(resampled, folder);
    ASSERT_TRUE(genuine);
    EXPECT_TRUE(genuine->isWall);
    EXPECT_GT(genuine->frequency, 20850);
    EXPECT_EQ(genuine->wallCrossingShare, 0.0);
    EXPECT_EQ(QualityAnalyzer::decide(*genuine, flac).verdict, QualityReport::Verdict::lossless());

    const auto encoded = detectFile(aac, folder);
    ASSERT_TRUE(encoded);
    EXPECT_TRUE(encoded->isWall);
    EXPECT_GT(encoded->frequency, 20850);
    EXPECT_GT(encoded->wallCrossingShare, 0.1);
    EXPECT_EQ(QualityAnalyzer::decide(*encoded, flac),
              (QualityAnalyzer::Decision{QualityReport::Verdict::fakeLossless(LossyEstimate::veryHigh),
                                         QualityReport::Confidence::low, QualityReport::Finding::wallCrossing}));
}
