/*
 * Checks the spectrogram builder on signals whose spectrum can be worked out by hand or by a
 * direct transform. A test picks settings, makes a builder for an announced frame count, and lets
 * a shared helper append the samples in blocks, call finish once and assemble the chunks into a
 * spectrogram. Levels are then compared in decibels against the builder's own reference power, and
 * chunk bounds against the announced layout. The announced length alone fixes the columns, so
 * several tests deliver more or fewer samples than they announced.
 */
#include "TonaroDSP/SpectrogramBuilder.h"

#include "TonaroDSP/RealFFT.h"
#include "TonaroDSP/WindowGenerator.h"
#include "TonaroDomain/Spectrogram.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <random>

using namespace tonaro;

namespace {

// The default column limit is far above the window counts used here, so with a known length each
// announced window gets its own column. Tests that want several windows per column pass a small
// limit or announce no length.
SpectrogramSettings settingsFor(int64_t log2, WindowFunction window = WindowFunction::hann,
                                int64_t maximumColumnCount = 1 << 20) {
    SpectrogramSettings settings;
    // The exponent goes in unchecked, so that values such as 0, -1 and 64 reach make, which has to
    // refuse them.
    settings.fftSize = FFTSize::unclamped(log2);
    settings.window = window;
    settings.maximumColumnCount = maximumColumnCount;
    return settings;
}

// A tone sits on the centre of a bin when cyclesPerSample is bin / n: 100.0 / 2048 falls on bin
// 100 of a 2048-point transform. The phase is computed afresh from j in double precision, so no
// rounding error builds up along the signal.
std::vector<float> sine(double cyclesPerSample, int64_t count, float amplitude = 1.0f) {
    std::vector<float> samples(static_cast<size_t>(count));
    for (int64_t j = 0; j < count; ++j)
        samples[static_cast<size_t>(j)] =
            amplitude *
            static_cast<float>(std::sin(2.0 * std::numbers::pi * cyclesPerSample * static_cast<double>(j)));
    return samples;
}

// Keeps the chunks in the order they were handed out, because the tiling check depends on it, next
// to the spectrogram they add up to.
struct Run {
    std::vector<SpectrogramChunk> chunks;
    Spectrogram spectrogram;
};

// Feeds the samples in blocks of blockSize and finishes, keeping every chunk and the assembled spectrogram.
Run run(SpectrogramBuilder& builder, const std::vector<float>& samples, size_t blockSize = 16384) {
    Run result;
    // The last block may be short: 2560 samples in blocks of 777 go in as 777, 777, 777 and 229.
    // Without samples the loop is skipped and finish alone has to supply the columns. blockSize
    // must be above zero, or start would never advance.
    for (size_t start = 0; start < samples.size(); start += blockSize) {
        const size_t count = std::min(blockSize, samples.size() - start);
        auto chunks = builder.append(std::span<const float>(samples).subspan(start, count));
        result.chunks.insert(result.chunks.end(), chunks.begin(), chunks.end());
    }
    // Must follow the last append: finish hands out what is still pending, including the padded
    // final window and the floor columns for samples that never came.
    auto last = builder.finish();
    result.chunks.insert(result.chunks.end(), last.begin(), last.end());
    // Starting from emptyValue keeps a column that no chunk covered distinguishable from one that
    // was computed.
    result.spectrogram = Spectrogram(builder.layout(), Spectrogram::emptyValue);
    for (const auto& chunk : result.chunks)
        result.spectrogram.apply(chunk);
    return result;
}

// Chunks must be contiguous, ascending, each (but the last) exactly chunkSize columns, covering every column
// once.
void expectChunkTiling(const std::vector<SpectrogramChunk>& chunks, int64_t columnCount, int64_t binCount,
                       int64_t chunkSize) {
    // The column where the next chunk has to begin. A gap or an overlap shows as a mismatch at the
    // following chunk, and missing columns at the end show in the final comparison, which also
    // catches an empty chunk list.
    int64_t next = 0;
    for (size_t i = 0; i < chunks.size(); ++i) {
        EXPECT_EQ(chunks[i].startColumn, next) << "chunk " << i;
        EXPECT_EQ(static_cast<int64_t>(chunks[i].values.size()), chunks[i].columnCount * binCount);
        // Only the last chunk may be short: 101 columns in chunks of 24 give four full chunks and
        // one of 5.
        if (i + 1 < chunks.size()) {
            EXPECT_EQ(chunks[i].columnCount, chunkSize) << "chunk " << i;
        } else {
            EXPECT_LE(chunks[i].columnCount, chunkSize);
        }
        // Rejects an empty chunk, such as one trailing after 48 columns that already filled two
        // chunks of 24.
        EXPECT_GE(chunks[i].columnCount, 1);
        next = chunks[i].startColumn + chunks[i].columnCount;
    }
    EXPECT_EQ(next, columnCount);
}

} // namespace

TEST(SpectrogramBuilderTests, CannotBeCreatedWithoutAValidTransformOrSampleRate) {
    EXPECT_EQ(SpectrogramBuilder::make(settingsFor(0), 1000, 24, 44100), nullptr); // 1 point
    EXPECT_EQ(SpectrogramBuilder::make(settingsFor(-1), 1000, 24, 44100), nullptr);
    // The exponent must be refused before a size is derived from it, since shifting a 64-bit one
    // by 64 places is undefined.
    EXPECT_EQ(SpectrogramBuilder::make(settingsFor(64), 1000, 24, 44100), nullptr);
    EXPECT_EQ(SpectrogramBuilder::make(settingsFor(11), 1000, 24, 0), nullptr);
    EXPECT_EQ(SpectrogramBuilder::make(settingsFor(11), 1000, 24, -44100), nullptr);
    // NaN compares false with everything, so a plain test for a rate at or below zero would let it
    // through.
    EXPECT_EQ(SpectrogramBuilder::make(settingsFor(11), 1000, 24, std::nan("")), nullptr);
    EXPECT_NE(SpectrogramBuilder::make(settingsFor(1), 1000, 24, 44100), nullptr); // 2 points is a transform
}

TEST(SpectrogramBuilderTests, LayoutFromAnnouncedLength) {
    struct Case {
        const char* name;
        int64_t log2;
        int64_t frameCount;
        int64_t maximumColumnCount;
        int64_t estimatedWindows;
        int64_t columns;
    };
    // With n points and a hop of n / 2, a length of at least n gives (frames - n) / hop + 1
    // windows, rounded down: (10240 - 1024) / 512 + 1 = 19. Shorter, zero and negative lengths
    // count as one window. The column limit leaves the window estimate alone, so 25838 windows
    // share 1024 columns. At 16384 points the result is 1023 columns although the limit is 1 <<
    // 20, because the number of values is bounded too. A limit of zero still leaves one column.
    const Case cases[] = {
        {"unknown length", 10, 0, 4096, 1, 1},
        {"negative length", 10, -5, 4096, 1, 1},
        {"one window", 10, 1024, 4096, 1, 1},
        {"less than a window", 10, 100, 4096, 1, 1},
        {"ten windows' worth", 10, 10240, 4096, 19, 19},
        {"column budget", 11, 600 * 44100, 1024, (600 * 44100 - 2048) / 1024 + 1, 1024},
        {"value budget at 16384 points", 14, 1 << 30, 1 << 20, ((1 << 30) - 16384) / 8192 + 1, 1023},
        {"zero budget", 10, 10240, 0, 19, 1},
    };
    for (const auto& c : cases) {
        auto builder = SpectrogramBuilder::make(
            settingsFor(c.log2, WindowFunction::hann, c.maximumColumnCount), c.frameCount, 24, 44100);
        ASSERT_NE(builder, nullptr) << c.name;
        const int64_t n = int64_t{1} << c.log2;
        EXPECT_EQ(builder->estimatedWindowCount(), c.estimatedWindows) << c.name;
        EXPECT_EQ(builder->hopSize(), n / 2) << c.name;
        EXPECT_EQ(builder->layout().columnCount, c.columns) << c.name;
        EXPECT_EQ(builder->layout().binCount, n / 2 + 1) << c.name;
        EXPECT_DOUBLE_EQ(builder->layout().sampleRate, 44100) << c.name;
        EXPECT_DOUBLE_EQ(builder->layout().duration,
                         static_cast<double>(std::max<int64_t>(c.frameCount, 0)) / 44100)
            << c.name;
    }
}

TEST(SpectrogramBuilderTests, FullScaleSineOnABinCentreReadsZeroDecibels) {
    const int64_t n = 2048;
    const int64_t bin = 100;
    for (WindowFunction window : allWindowFunctions) {
        auto builder = SpectrogramBuilder::make(settingsFor(11, window), 20 * n, 24, 44100);
        auto result = run(*builder, sine(static_cast<double>(bin) / n, 20 * n));
        // Rounding of float windows and transforms moves the level by far less than 0.01 dB; the symmetric
        // Blackman-Harris window is not exactly periodic, so its sine leaks a little more.
        const double tolerance = window == WindowFunction::blackmanHarris ? 0.05 : 0.01;
        for (int64_t c = 0; c < builder->layout().columnCount - 1; ++c) {
            ASSERT_NEAR(result.spectrogram.value(c, bin), 0.0, tolerance)
                << rawValue(window) << " column " << c;
            // Twenty bins from the tone only leakage remains, so this catches a spectrum that has
            // the right peak but is smeared.
            EXPECT_LT(result.spectrogram.value(c, bin + 20), -60.0f) << rawValue(window);
        }
    }
}

TEST(SpectrogramBuilderTests, HalfScaleSineReadsMinusSixDecibels) {
    auto builder = SpectrogramBuilder::make(settingsFor(10), 8192, 24, 48000);
    // 64.0 / 1024 puts the tone on bin 64. Half the amplitude is a quarter of the power, about
    // -6.02 dB. Column 3 covers samples 1536 to 2559, well inside the signal.
    auto result = run(*builder, sine(64.0 / 1024, 8192, 0.5f));
    EXPECT_NEAR(result.spectrogram.value(3, 64), 20 * std::log10(0.5), 0.01);
}

TEST(SpectrogramBuilderTests, OneWindowPerColumnMatchesADirectTransform) {
    // 10 × n frames: 19 windows at hop n/2, each alone in its own column.
    const int64_t n = 1024;
    std::mt19937 generator(11);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    std::vector<float> samples(10 * n);
    for (float& x : samples)
        x = noise(generator);
    auto builder = SpectrogramBuilder::make(settingsFor(10), 10 * n, 24, 44100);
    // Blocks of 1000 are shorter than a window and no multiple of the 512-sample hop, so windows
    // have to be pieced together across append calls.
    auto result = run(*builder, samples, 1000);
    ASSERT_EQ(builder->layout().columnCount, 19);
    expectChunkTiling(result.chunks, 19, 513, 24);

    auto fft = RealFFT::make(n);
    auto window = WindowGenerator::coefficients(WindowFunction::hann, n);
    std::vector<float> frame(n);
    std::vector<float> power(513);
    for (int64_t c = 0; c < 19; ++c) {
        // Column c begins at sample c * 512; the last one, 18, covers 9216 to 10239 and ends
        // exactly with the input.
        for (int64_t j = 0; j < n; ++j)
            frame[j] = samples[c * n / 2 + j] * window[j];
        fft->powerSpectrum(frame, power);
        for (int64_t k = 0; k < 513; k += 7) {
            // The small offset keeps log10 finite for an empty bin, and the clamp applies the
            // range of -200 to 40 dB expected of the builder.
            const double expected =
                std::clamp(10 * std::log10((power[k] + 1e-30) / builder->referencePower()), -200.0, 40.0);
            ASSERT_NEAR(result.spectrogram.value(c, k), expected, 1e-3) << "column " << c << " bin " << k;
        }
    }
}

TEST(SpectrogramBuilderTests, ColumnsAverageWindowsInThePowerDomain) {
    // Unknown length: all 32 windows fall into the one column. 15 windows lie wholly in a full-scale sine,
    // one holds it in its first half (a quarter of the power), the rest see silence; the column is the mean
    // power, about −3.2 dB, where an average of dB values would sit near −190 dB.
    const int64_t n = 256;
    std::vector<float> samples = sine(16.0 / n, 8 * n);
    // The extra half window is what makes 32 windows: (4224 - 256) / 128 + 1. With 16 * n samples
    // there would be 31, and the expected mean would be wrong.
    samples.resize(16 * n + n / 2, 0.0f);
    auto builder = SpectrogramBuilder::make(settingsFor(8), 0, 24, 8000);
    auto result = run(*builder, samples);
    ASSERT_EQ(builder->layout().columnCount, 1);
    // The straddling window's power is a quarter only approximately (leakage); that moves the mean by < 0.1
    // dB.
    EXPECT_NEAR(result.spectrogram.value(0, 16), 10 * std::log10(15.25 / 32), 0.15);
}

TEST(SpectrogramBuilderTests, FinalZeroPaddedWindowOnlyForATailLongerThanAHop) {
    // Two columns of one window each are announced (frameCount n + n/2 … n + n/2 + 1). An impulse sits in the
    // tail: past a hop it needs a final padded window (surplus windows fall into the last column); at exactly
    // a hop it lies at the very edge of the second window and must not be transformed again.
    const int64_t n = 1024;
    const auto window = WindowGenerator::coefficients(WindowFunction::hann, n);
    struct Case {
        const char* name;
        int64_t frames;
        double expectedPower; // mean power of the last column at any bin (an impulse has a flat spectrum)
    };
    // In the first case the impulse is sample 1536, which lies at position 512 of the padded
    // window starting at 1024, where the Hann weight is about 1. Averaged with the silent second
    // window that gives 0.5. In the second case it is sample 1535, the last position of the second
    // window, so only that edge weight counts; a needless extra window would raise the level
    // sharply.
    const Case cases[] = {
        {"tail of a hop plus one", n + n / 2 + 1, 0.5},
        {"tail of exactly a hop", n + n / 2,
         static_cast<double>(window[n - 1]) * static_cast<double>(window[n - 1])},
    };
    for (const auto& c : cases) {
        std::vector<float> samples(static_cast<size_t>(c.frames), 0.0f);
        samples.back() = 1.0f;
        auto builder = SpectrogramBuilder::make(settingsFor(10), c.frames, 24, 44100);
        ASSERT_EQ(builder->layout().columnCount, 2) << c.name;
        auto result = run(*builder, samples);
        const double expected = 10 * std::log10(c.expectedPower / builder->referencePower());
        EXPECT_NEAR(result.spectrogram.value(1, 37), expected, 0.01) << c.name;
        // Column 0 covers samples 0 to 1023, which are silent in both cases.
        EXPECT_EQ(result.spectrogram.value(0, 37), -200.0f) << c.name;
    }
}

// 300 samples never fill a 1024-point window, so the single chunk depends on the zero padding in
// finish. The bound is loose because the tone fills less than a third of the window and sits under
// its rising edge.
TEST(SpectrogramBuilderTests, ShortInputStillGivesOnePaddedWindow) {
    auto builder = SpectrogramBuilder::make(settingsFor(10), 0, 24, 44100);
    auto result = run(*builder, sine(64.0 / 1024, 300));
    ASSERT_EQ(result.chunks.size(), 1u);
    EXPECT_GT(result.spectrogram.value(0, 64), -40.0f);
}

TEST(SpectrogramBuilderTests, MissingSamplesArePaddedWithFloorColumns) {
    const int64_t n = 1024;
    auto builder = SpectrogramBuilder::make(settingsFor(10), 100 * n, 24, 44100);
    const int64_t columns = builder->layout().columnCount;
    ASSERT_EQ(columns, 199);
    auto result = run(*builder, sine(64.0 / n, 30 * n)); // under a third of what was announced
    expectChunkTiling(result.chunks, columns, 513, 24);
    EXPECT_GT(result.spectrogram.value(10, 64), -1.0f);
    // 30 * n samples hold 59 whole windows, columns 0 to 58, so checking from 62 leaves a small
    // margin. The bin step of 64 includes bin 64, where the tone would show.
    for (int64_t c = 62; c < columns; ++c) {
        for (int64_t k = 0; k < 513; k += 64)
            ASSERT_EQ(result.spectrogram.value(c, k), -200.0f) << "column " << c;
    }
}

TEST(SpectrogramBuilderTests, ChunkingAndSurplusWindows) {
    struct Case {
        const char* name;
        int64_t announced;
        int64_t delivered;
        int64_t chunkSize;
    };
    const int64_t n = 256;
    // The first two lengths give exactly 101 and 48 windows. Delivering 40 * n against 10 * n
    // announced makes 79 windows for 19 columns, and the surplus must not add columns. The largest
    // int64_t checks that column arithmetic with the chunk size does not overflow; it yields one
    // chunk holding everything.
    const Case cases[] = {
        {"chunks of 24, short last chunk", 101 * n / 2 + n / 2, 101 * n / 2 + n / 2, 24},
        {"exact multiple of the chunk size", 48 * n / 2 + n / 2, 48 * n / 2 + n / 2, 24},
        {"more samples than announced", 10 * n, 40 * n, 24},
        {"fewer samples than announced", 100 * n, 3 * n, 24},
        {"nothing delivered", 100 * n, 0, 24},
        {"chunk size 0 means 1", 10 * n, 10 * n, 0},
        {"huge chunk size", 10 * n, 10 * n, std::numeric_limits<int64_t>::max()},
    };
    for (const auto& c : cases) {
        auto builder = SpectrogramBuilder::make(settingsFor(8), c.announced, c.chunkSize, 8000);
        auto result = run(*builder, sine(0.1, c.delivered), 777);
        expectChunkTiling(result.chunks, builder->layout().columnCount, 129,
                          std::max<int64_t>(1, c.chunkSize));
        EXPECT_TRUE(result.spectrogram.isComplete()) << c.name;
    }
}

TEST(SpectrogramBuilderTests, BlockSizeDoesNotChangeTheResult) {
    std::mt19937 generator(5);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> samples(50000);
    for (float& x : samples)
        x = noise(generator);
    std::vector<Spectrogram> spectrograms;
    // 50000 samples make 194 whole windows over 40 columns and leave a tail longer than a hop, so
    // averaging and the padded window are both exercised. The comparison is exact: windows must be
    // summed in the same order whether samples arrive singly or all at once.
    for (size_t blockSize : {1u, 100u, 4096u, 16384u, 50000u}) {
        auto builder =
            SpectrogramBuilder::make(settingsFor(9, WindowFunction::blackmanHarris, 40), 50000, 24, 44100);
        spectrograms.push_back(run(*builder, samples, blockSize).spectrogram);
    }
    for (const auto& spectrogram : spectrograms)
        EXPECT_EQ(spectrogram, spectrograms[0]);
}

TEST(SpectrogramBuilderTests, SurplusWindowsPerColumnAreSpreadEvenly) {
    // 4 windows (offsets 0, 128, 256, 384) over 2 columns: windows 0–1 make column 0, windows 2–3 column 1.
    // Impulses at samples 200 (in windows 0 and 1) and 600 (in window 3 only) give each column a known flat
    // power.
    const int64_t n = 256;
    const auto window = WindowGenerator::coefficients(WindowFunction::hann, n);
    std::vector<float> samples(n + 3 * n / 2, 0.0f);
    samples[200] = 1.0f;
    samples[600] = 1.0f;
    auto builder =
        SpectrogramBuilder::make(settingsFor(8, WindowFunction::hann, 2), samples.size(), 24, 8000);
    ASSERT_EQ(builder->estimatedWindowCount(), 4);
    ASSERT_EQ(builder->layout().columnCount, 2);
    auto result = run(*builder, samples);
    auto level = [&](double power) { return 10 * std::log10(power / builder->referencePower()); };
    // An impulse's power in every bin is its squared window weight. Sample 200 is at position 200
    // of window 0 and 72 of window 1; sample 600 is at 216 of window 3, which starts at 384.
    // Dividing by 2 takes the mean over each column's two windows.
    const double column0 = (double(window[200]) * window[200] + double(window[72]) * window[72]) / 2;
    const double column1 = (double(window[216]) * window[216]) / 2;
    // Bins 0 and 128 are the two ends of the spectrum; matching levels there and at 33 show that
    // inner bins are not doubled.
    for (int64_t k : {0, 33, 128}) {
        EXPECT_NEAR(result.spectrogram.value(0, k), level(column0), 0.01) << k;
        EXPECT_NEAR(result.spectrogram.value(1, k), level(column1), 0.01) << k;
    }
}

TEST(SpectrogramBuilderTests, DigitalSilenceIsAtTheFloor) {
    auto builder = SpectrogramBuilder::make(settingsFor(11), 44100, 24, 44100);
    auto result = run(*builder, std::vector<float>(44100, 0.0f));
    // Zero power must come out as the exact finite floor, not as minus infinity.
    for (float value : result.spectrogram.values)
        ASSERT_EQ(value, -200.0f);
}

TEST(SpectrogramBuilderTests, FinishTwiceAndAppendAfterFinishHandOutNothingMore) {
    auto builder = SpectrogramBuilder::make(settingsFor(8), 2560, 24, 8000);
    auto first = run(*builder, sine(0.1, 2560));
    // The helper has already called finish once, so this is the second call.
    EXPECT_TRUE(builder->finish().empty());
    EXPECT_TRUE(builder->append(sine(0.1, 2560)).empty());
    expectChunkTiling(first.chunks, builder->layout().columnCount, 129, 24);
}
