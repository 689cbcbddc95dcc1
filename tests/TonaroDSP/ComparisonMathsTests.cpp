// The maths under comparing two recordings: cross-correlation, alignment, resampling and the difference of
// two spectrograms.
#include "TonaroDSP/AudioAligner.h"
#include "TonaroDSP/CrossCorrelation.h"
#include "TonaroDSP/DifferenceSpectrogram.h"
#include "TonaroDSP/Resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

using namespace tonaro;

namespace {

// The generator is seeded per call, so equal arguments give equal samples; tests rely on this to
// build a second copy of a signal.
std::vector<float> noise(size_t count, unsigned seed, float amplitude = 0.5f) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> value(-amplitude, amplitude);
    std::vector<float> out(count);
    for (float& sample : out)
        sample = value(generator);
    return out;
}

// Noise under a slow swell, as music's level rises and falls.
std::vector<float> swelling(size_t count, double rate, unsigned seed) {
    // The gain swings between 0.2 and 1.0 at 0.7 + 0.13 × seed Hz, so a seed changes both the
    // noise and the swell: 0.83 Hz for seed 1, 1.22 Hz for seed 4.
    std::vector<float> out = noise(count, seed);
    for (size_t i = 0; i < count; ++i)
        out[i] *=
            static_cast<float>(0.6 + 0.4 * std::sin(2.0 * std::numbers::pi * (0.7 + seed * 0.13) * i / rate));
    return out;
}

std::vector<float> shifted(const std::vector<float>& signal, int64_t frames) {
    // A positive shift puts zeros in front and lengthens the signal, a negative one drops samples
    // from the start, stopping at an empty signal. Nothing is cut at the end.
    std::vector<float> out(signal);
    if (frames >= 0)
        out.insert(out.begin(), size_t(frames), 0.0f);
    else
        out.erase(out.begin(), out.begin() + std::min<int64_t>(-frames, int64_t(out.size())));
    return out;
}

TEST(CrossCorrelationTest, MatchesTheDirectSumAtEveryLagInAndOutOfReach) {
    const std::vector<float> a = noise(37, 1), b = noise(53, 2);
    // With 37 and 53 samples only lags −36 to 52 overlap; the lags outside must come back as zero
    // sums, not be left out, which makes 106 values.
    const int64_t minLag = -45, maxLag = 60; // beyond both ends, where nothing overlaps
    const std::vector<double> fast = CrossCorrelation::correlate(a, b, minLag, maxLag);
    ASSERT_EQ(fast.size(), size_t(maxLag - minLag + 1));
    for (int64_t lag = minLag; lag <= maxLag; ++lag) {
        double direct = 0.0;
        for (int64_t n = 0; n < int64_t(a.size()); ++n)
            if (n + lag >= 0 && n + lag < int64_t(b.size()))
                direct += double(a[size_t(n)]) * b[size_t(n + lag)];
        EXPECT_NEAR(fast[size_t(lag - minLag)], direct, 1e-4) << lag;
    }
    EXPECT_TRUE(CrossCorrelation::correlate(a, b, 3, 2).empty());
}

TEST(AudioAlignerTest, FindsAnyOffsetWithinReachToTheSample) {
    constexpr double rate = 8000.0;
    const std::vector<float> piece = swelling(size_t(12 * rate), rate, 1);
    // 79000 frames are 9.875 s, just inside the ten seconds of reach that the refusal test steps
    // over.
    for (const int64_t offset :
         {int64_t{0}, int64_t{1}, int64_t{-1}, int64_t{517}, int64_t{-20011}, int64_t{79000}}) {
        SCOPED_TRACE(offset);
        const AudioAligner::Result found = AudioAligner::align(piece, rate, shifted(piece, offset), rate);
        EXPECT_TRUE(found.aligned);
        EXPECT_EQ(found.offsetFrames, offset);
        EXPECT_GT(found.correlation, 0.99);
        EXPECT_NEAR(found.sampleCorrelation, 1.0, 1e-3);
    }
}

TEST(AudioAlignerTest, RefusesWhatSharesNothingOrLiesBeyondReach) {
    constexpr double rate = 8000.0;
    const std::vector<float> piece = swelling(size_t(30 * rate), rate, 1);
    // Other noise under the very same swell: the envelopes match, the waveforms do not.
    std::vector<float> sameSwell = swelling(size_t(30 * rate), rate, 1);
    const std::vector<float> otherNoise = noise(sameSwell.size(), 99);
    // Each sample keeps its magnitude and takes the other noise's sign, so the level over time is
    // identical while the products average out near zero.
    for (size_t i = 0; i < sameSwell.size(); ++i)
        sameSwell[i] = std::abs(sameSwell[i]) * (otherNoise[i] < 0.0f ? -1.0f : 1.0f);
    struct Case {
        const char* name;
        std::vector<float> other;
    };
    const Case cases[] = {
        {"another piece", swelling(size_t(12 * rate), rate, 4)},
        {"silence", std::vector<float>(size_t(12 * rate), 0.0f)},
        {"a steady tone", std::vector<float>(size_t(12 * rate), 0.25f)},
        {"beyond ten seconds", shifted(piece, int64_t(10.5 * rate))},
        {"the same swell over other noise", sameSwell},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AudioAligner::Result found = AudioAligner::align(piece, rate, c.other, rate);
        EXPECT_FALSE(found.aligned);
        // A refusal still returns defined fields: offset 0 and a correlation whose magnitude stays
        // below the threshold, since a strongly negative one marks an inverted copy.
        EXPECT_EQ(found.offsetFrames, 0);
        EXPECT_LT(std::abs(found.sampleCorrelation), AudioAligner::sampleCorrelationThreshold);
    }
}

TEST(AudioAlignerTest, AlignsACopyWithInvertedPolarity) {
    constexpr double rate = 8000.0;
    const std::vector<float> piece = swelling(size_t(12 * rate), rate, 1);
    // Shift first, invert second; negating the zeros in front changes nothing. The offset must
    // come out as for an upright copy, and only the correlation's sign tells the two apart.
    std::vector<float> inverted = shifted(piece, 321);
    for (float& sample : inverted)
        sample = -sample;
    const AudioAligner::Result found = AudioAligner::align(piece, rate, inverted, rate);
    EXPECT_TRUE(found.aligned);
    EXPECT_EQ(found.offsetFrames, 321);
    EXPECT_NEAR(found.sampleCorrelation, -1.0, 1e-3);
}

TEST(AudioAlignerTest, CountsTheOffsetAtTheFirstRecordingsRate) {
    // The second recording at twice the rate, 0.25 s late: 2000 frames of the first one.
    const std::vector<float> fast = swelling(size_t(10 * 16000.0), 16000.0, 3);
    std::vector<float> slow(fast.size() / 2);
    // Averaging pairs halves the rate, but centres each slow sample a quarter of a slow frame
    // late, so the offset is allowed to miss by 1.
    for (size_t i = 0; i < slow.size(); ++i)
        slow[i] = 0.5f * (fast[2 * i] + fast[2 * i + 1]);
    const AudioAligner::Result found = AudioAligner::align(slow, 8000.0, shifted(fast, 4000), 16000.0);
    EXPECT_TRUE(found.aligned);
    EXPECT_NEAR(double(found.offsetFrames), 2000.0, 1.0);
}

TEST(ResamplerTest, KeepsTheCommonBandAndRemovesWhatWouldFoldBack) {
    constexpr double from = 48000.0, to = 32000.0;
    // RMS of the output's steady middle against the input tone's.
    auto level = [&](double frequency) {
        std::vector<float> tone(static_cast<size_t>(from));
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = float(0.5 * std::sin(2.0 * std::numbers::pi * frequency * i / from));
        const std::vector<float> out = Resampler::downsample(tone, from, to);
        EXPECT_EQ(out.size(), size_t(to));
        double energy = 0.0;
        for (size_t i = out.size() / 4; i < 3 * out.size() / 4; ++i)
            energy += double(out[i]) * out[i];
        // 16000 samples are summed, and 0.125 is the mean power of a sine of amplitude 0.5 (0.5² /
        // 2), so an unchanged tone gives 0 dB.
        return 10.0 * std::log10(energy / double(out.size() / 2) / 0.125);
    };
    for (const double kept : {100.0, 5000.0, 13000.0})
        EXPECT_NEAR(level(kept), 0.0, 0.05) << kept;
    for (const double removed : {17000.0, 20000.0}) // would fold to 15 and 12 kHz
        EXPECT_LT(level(removed), -60.0) << removed;
    // Raising the rate is answered with an empty result, and equal rates return the samples
    // exactly, without filtering.
    EXPECT_TRUE(Resampler::downsample(noise(10, 1), 32000.0, 48000.0).empty());
    EXPECT_EQ(Resampler::downsample(noise(10, 1), 44100.0, 44100.0), noise(10, 1));
}

Spectrogram filled(SpectrogramLayout layout, auto level) {
    std::vector<float> values;
    // Values go column by column with the bins of one column together; swapping the loops would
    // scramble the grid.
    for (int64_t column = 0; column < layout.columnCount; ++column)
        for (int64_t bin = 0; bin < layout.binCount; ++bin)
            values.push_back(level(column, layout.frequency(bin)));
    return Spectrogram(layout, std::move(values));
}

TEST(DifferenceSpectrogramTest, SubtractsOnTheLowerRatesGridAboveTheFloor) {
    // Levels that change with time and frequency: −30 dB plus a column and a per-kHz step.
    auto ramp = [](int64_t column, double frequency) { return float(-30.0 + column + frequency / 1000.0); };
    // 257 bins up to 16 kHz and 513 up to 32 kHz are both 62.5 Hz apart, so a bin number means the
    // same frequency in either spectrogram.
    const Spectrogram low = filled({4, 257, 32000.0, 1.0}, ramp);
    // Twice the rate and columns, and 6 dB quieter, but −200 (nothing) in its last bin.
    const Spectrogram high = filled({8, 513, 64000.0, 1.0}, [&](int64_t column, double frequency) {
        // Dividing the column by 2 gives each pair of columns one level of the ramp, so averaging
        // a pair or picking from it yields the same value and the difference stays 6 dB.
        return frequency >= 32000.0 ? -200.0f : ramp(column / 2, frequency) - 6.0f;
    });
    for (const bool lowFirst : {true, false}) {
        const Spectrogram difference =
            lowFirst ? DifferenceSpectrogram::between(low, high) : DifferenceSpectrogram::between(high, low);
        // The result takes the lower grid whichever argument comes first, while the sign follows
        // the order: first minus second.
        EXPECT_EQ(difference.layout, low.layout);
        for (int64_t column = 0; column < 4; ++column)
            for (const int64_t bin : {int64_t{0}, int64_t{100}, int64_t{256}})
                EXPECT_NEAR(difference.value(column, bin), lowFirst ? 6.0f : -6.0f, 1e-3);
    }
    // A band one file lacks reads as its distance from the floor.
    const Spectrogram silent = filled(low.layout, [](int64_t, double) { return -200.0f; });
    // The −200 counts as the floor when subtracting; taken as it is, it would make the difference
    // 170 dB.
    EXPECT_FLOAT_EQ(DifferenceSpectrogram::between(low, silent).value(0, 0),
                    -30.0f - ComparisonResult::levelFloor);
}

TEST(DifferenceSpectrogramTest, BandsAverageTheirCellsUpToTheCommonBand) {
    // +1 dB below 4 kHz, +2 dB from 4 to 8 kHz, and so on up to +6 dB from 20 kHz: each band's mean is its
    // own step.
    const Spectrogram difference = filled({3, 2049, 48000.0, 1.0}, [](int64_t, double frequency) {
        // 5 kHz gives 1 + floor(1.25) = 2, and 23 kHz gives 1 + 5 = 6. The cap also holds Nyquist
        // at 6, where floor(24 / 4) would add one more.
        return float(1.0 + std::min(5.0, std::floor(frequency / 4000.0)));
    });
    const auto full = DifferenceSpectrogram::bandSummary(difference, 24000.0);
    ASSERT_EQ(full.size(), 6u);
    for (size_t band = 0; band < 5; ++band) {
        EXPECT_EQ(full[band].lowerFrequency, 4000.0 * double(band));
        EXPECT_EQ(full[band].upperFrequency, 4000.0 * double(band + 1));
        EXPECT_NEAR(full[band].meanDifference.value(), 1.0 + double(band), 1e-9);
    }
    EXPECT_FALSE(full[5].upperFrequency.has_value());
    EXPECT_NEAR(full[5].meanDifference.value(), 6.0, 1e-9);
    // With a limit of 16 kHz, the 12 to 16 kHz band still has a mean; the two above remain in the
    // list without one.
    const auto limited = DifferenceSpectrogram::bandSummary(difference, 16000.0);
    EXPECT_TRUE(limited[3].meanDifference.has_value());
    EXPECT_FALSE(limited[4].meanDifference.has_value());
    EXPECT_FALSE(limited[5].meanDifference.has_value());
}

} // namespace
