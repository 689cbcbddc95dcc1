#include "TonaroDSP/BitDepthAnalyzer.h"
#include "TonaroDSP/SpectrogramBuilder.h"
#include "TonaroDomain/Spectrogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>

using namespace tonaro;

namespace {

SpectrogramSettings settingsFor(int64_t log2, int64_t maximumColumnCount) {
    SpectrogramSettings settings;
    settings.fftSize = FFTSize::unclamped(log2);
    settings.window = WindowFunction::hann;
    settings.maximumColumnCount = maximumColumnCount;
    return settings;
}

std::vector<float> noise(int64_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> distribution(-0.5f, 0.5f);
    std::vector<float> samples(static_cast<size_t>(count));
    for (auto& sample : samples)
        sample = distribution(generator);
    return samples;
}

struct Collected {
    std::vector<SpectrogramChunk> chunks;
    Spectrogram spectrogram;
};

// Feeds samples[from…] in uneven blocks until the builder is complete or the samples run out, then finishes
// unless complete; collects the chunks into `run`.
void feed(SpectrogramBuilder& builder, std::span<const float> samples, int64_t from, Collected& run) {
    const int64_t blocks[] = {1000, 4096, 333, 16384};
    int64_t position = from;
    for (size_t i = 0; position < static_cast<int64_t>(samples.size()) && !builder.isComplete(); ++i) {
        const int64_t count =
            std::min<int64_t>(blocks[i % 4], static_cast<int64_t>(samples.size()) - position);
        for (auto& chunk :
             builder.append(samples.subspan(static_cast<size_t>(position), static_cast<size_t>(count))))
            run.chunks.push_back(std::move(chunk));
        position += count;
    }
    if (!builder.isComplete())
        for (auto& chunk : builder.finish())
            run.chunks.push_back(std::move(chunk));
    for (const auto& chunk : run.chunks)
        run.spectrogram.apply(chunk);
}

struct SplitCase {
    const char* name;
    int64_t log2;
    int64_t maximumColumnCount;
    int64_t declaredFrames;    // the builder's frame count
    int64_t deliveredFrames;   // what the stream really holds
    std::vector<int64_t> cuts; // inner column cuts
};

class SegmentedBuilderTests : public ::testing::TestWithParam<SplitCase> {};

// Restricted builders over consecutive column ranges, each fed from its first window, together hand out the
// values of one unrestricted builder; with cuts on chunk boundaries, the very same chunks.
TEST_P(SegmentedBuilderTests, SegmentsTogetherEqualOnePass) {
    const SplitCase& split = GetParam();
    const auto settings = settingsFor(split.log2, split.maximumColumnCount);
    const auto samples = noise(split.deliveredFrames, 7);
    const std::span<const float> all(samples);

    auto whole = SpectrogramBuilder::make(settings, split.declaredFrames, 24, 44100.0);
    ASSERT_TRUE(whole);
    Collected reference{{}, Spectrogram(whole->layout(), Spectrogram::emptyValue)};
    feed(*whole, all, 0, reference);

    std::vector<int64_t> cuts{0};
    cuts.insert(cuts.end(), split.cuts.begin(), split.cuts.end());
    cuts.push_back(whole->layout().columnCount);
    Collected segmented{{}, Spectrogram(whole->layout(), Spectrogram::emptyValue)};
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
        auto builder = SpectrogramBuilder::make(settings, split.declaredFrames, 24, 44100.0);
        builder->restrictToColumns(cuts[k], cuts[k + 1]);
        const int64_t start = builder->firstWindowOfColumn(cuts[k]) * builder->hopSize();
        Collected part{{}, Spectrogram(whole->layout(), Spectrogram::emptyValue)};
        feed(*builder, all, std::min<int64_t>(start, split.deliveredFrames), part);
        const bool endedEarly = !builder->isComplete() && k + 2 < cuts.size();
        segmented.chunks.insert(segmented.chunks.end(), part.chunks.begin(), part.chunks.end());
        if (endedEarly)
            break; // it padded the rest, as the single pass does
    }
    for (const auto& chunk : segmented.chunks)
        segmented.spectrogram.apply(chunk);

    EXPECT_EQ(segmented.spectrogram, reference.spectrogram);
    const bool onChunkBoundaries =
        std::all_of(split.cuts.begin(), split.cuts.end(), [](int64_t cut) { return cut % 24 == 0; });
    if (onChunkBoundaries)
        EXPECT_EQ(segmented.chunks, reference.chunks);
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, SegmentedBuilderTests,
    ::testing::Values(
        // One window per column.
        SplitCase{"OneWindowPerColumn", 9, 1 << 20, 100'000, 100'000, {96, 240}},
        // Many windows per column, columns of 3 or 4 windows.
        SplitCase{"ManyWindowsPerColumn", 10, 100, 300'001, 300'001, {24, 48, 72}},
        // A last segment of one chunk and an odd length.
        SplitCase{"ShortLastSegment", 8, 1000, 160'123, 160'123, {960}},
        // Cuts inside chunks: values still equal, chunks differ in their bounds.
        SplitCase{"CutsInsideChunks", 11, 500, 500'000, 500'000, {7, 250, 499}},
        // The stream ends inside the second segment: it finishes, pads, and the third never counts.
        SplitCase{"StreamEndsInsideSegment", 10, 200, 400'000, 150'000, {48, 120}},
        // The stream ends in the overlap the first segment needs for its last window.
        SplitCase{"StreamEndsInOverlap", 10, 200, 400'000, 192'300, {96}},
        // The stream holds more than declared: the surplus falls into the last column.
        SplitCase{"LongerThanDeclared", 10, 100, 200'000, 260'000, {48}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SegmentedBuilderWindows, FirstWindowOfColumnIsWhereTheTargetColumnChanges) {
    for (const auto& [frames, columns] :
         {std::pair<int64_t, int64_t>{1'000'000, 333}, {50'000, 4096}, {9'999, 7}}) {
        auto builder = SpectrogramBuilder::make(settingsFor(10, columns), frames, 24, 48000.0);
        const int64_t columnCount = builder->layout().columnCount;
        const int64_t windows = builder->estimatedWindowCount();
        auto target = [&](int64_t window) {
            return std::min(columnCount - 1, columnCount * window / windows);
        };
        for (int64_t column = 1; column < columnCount; ++column) {
            const int64_t first = builder->firstWindowOfColumn(column);
            EXPECT_EQ(target(first), column) << frames << " " << column;
            EXPECT_LT(target(first - 1), column) << frames << " " << column;
        }
        EXPECT_EQ(builder->firstWindowOfColumn(0), 0);
    }
}

// One buffer of `frames` frames, two channels, from a sample function.
PCMBuffer bufferOf(int64_t frames, const std::function<float(int64_t, int64_t)>& sample) {
    PCMBuffer buffer(2, frames);
    for (int64_t c = 0; c < 2; ++c)
        for (int64_t i = 0; i < frames; ++i)
            buffer.channels[static_cast<size_t>(c)][static_cast<size_t>(i)] = sample(c, i);
    buffer.frameLength = frames;
    return buffer;
}

// Partials over consecutive frame ranges, merged in any order, answer as one analyzer over the whole buffer.
TEST(SegmentedBitDepth, MergedPartialsEqualOnePass) {
    struct Case {
        const char* name;
        std::function<float(int64_t, int64_t)> sample;
    };
    const Case cases[] = {
        {"16 bits",
         [](int64_t c, int64_t i) { return static_cast<float>((i * 37 + c * 11) % 2000 - 1000) / 32768.0f; }},
        {"lowest bit only at the end",
         [](int64_t, int64_t i) {
             return i == 2999 ? 1.0f / 8388608.0f : static_cast<float>(i % 64) / 128.0f;
         }},
        {"off the grid in one range",
         [](int64_t c, int64_t i) { return c == 1 && i == 1500 ? 0.3f : 0.25f; }},
        {"silence", [](int64_t, int64_t) { return 0.0f; }},
    };
    for (const auto& test : cases) {
        const PCMBuffer buffer = bufferOf(3000, test.sample);
        BitDepthAnalyzer whole;
        whole.process(buffer);
        BitDepthAnalyzer first, second, third, merged;
        first.process(buffer, 0, 1000);
        second.process(buffer, 1000, 1100);
        third.process(buffer, 2100, 5000); // clamped to the frame length
        merged.merge(third);
        merged.merge(first);
        merged.merge(second);
        EXPECT_EQ(merged.effectiveBitDepth(), whole.effectiveBitDepth()) << test.name;
    }
}

TEST(SegmentedBitDepth, RangesOutsideTheBufferChangeNothing) {
    const PCMBuffer buffer = bufferOf(100, [](int64_t, int64_t) { return 0.3f; });
    BitDepthAnalyzer analyzer;
    analyzer.process(buffer, 100, 10);
    analyzer.process(buffer, -5, 10);
    analyzer.process(buffer, 10, 0);
    EXPECT_EQ(analyzer.effectiveBitDepth(), std::nullopt);
    analyzer.process(bufferOf(100, [](int64_t, int64_t) { return 0.5f; }), 0, 100);
    EXPECT_EQ(analyzer.effectiveBitDepth(), 2); // the off-grid samples above were never looked at
}

} // namespace
