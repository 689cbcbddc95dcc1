/*
 * Renders synthetic files in blocks and checks both the samples and the source position each block
 * reports. In the ramp file the sample value encodes its frame, so a wrong place, a wrong channel
 * or a missing fade shows up as a wrong number. renderAll gathers samples and blocks from a
 * renderer, and sourceOf uses the blocks to trace an output index back to its source frame.
 */
#include "TonaroPlayback/PlaybackRenderer.h"

#include "SignalProbe.h"
#include "TonaroDecoding/DecoderRegistry.h"
#include "TonaroDecoding/DefaultProviders.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace tonaro;

namespace {

constexpr int fade = 200;

// A stereo file whose left channel says which frame it is (frame / 100 000) and whose right channel is its
// negative, so every output sample tells where it came from and which channel was heard.
struct RampFile {
    tonaro::testing::TemporaryDirectory folder;
    // Declared after folder because its initializer uses it; members are built in declaration
    // order.
    std::filesystem::path path = folder / "ramp.wav";
    explicit RampFile(int rate = 44100, int64_t frames = 60000) {
        tonaro::testing::writeFloatWave(path, rate, 2, frames, [](int64_t frame, int channel) {
            const float value = static_cast<float>(frame) / 100000.0f;
            return channel == 0 ? value : -value;
        });
    }
    std::shared_ptr<AudioDecoding> open() const { return DecoderRegistry(defaultProviders()).makeDecoder(path, 0); }
};

struct Rendered {
    std::vector<float> samples;
    std::vector<PlaybackRenderer::Block> blocks;
};

// Appends blocks until `frames` samples exist or the renderer stops sounding, whichever comes
// first, so a result shorter than asked means playback ended. The last request is cut to what is
// still lacking.
Rendered renderAll(PlaybackRenderer& renderer, int64_t frames, int64_t blockFrames = 1000) {
    Rendered result;
    while (static_cast<int64_t>(result.samples.size()) < frames && renderer.sounding()) {
        const auto block = renderer.render(result.samples, std::min<int64_t>(blockFrames, frames - static_cast<int64_t>(result.samples.size())));
        if (block.frames > 0)
            result.blocks.push_back(block);
    }
    return result;
}

// The source frame the sample at `index` of `rendered` came from, by the blocks.
double sourceOf(const Rendered& rendered, int64_t index) {
    // Sums block lengths to find the one holding the index: with blocks of 1000, index 1500 is 500
    // frames into the second. Counts one source frame per output frame within a block; an index
    // past the last block gives -1.
    int64_t start = 0;
    for (const auto& block : rendered.blocks) {
        if (index < start + block.frames)
            return block.sourceFrame + static_cast<double>(index - start);
        start += block.frames;
    }
    return -1;
}

} // namespace

TEST(PlaybackRenderer, PlaysTheChosenChannelFromTheStartFrameWithAFadeIn) {
    const RampFile file;
    struct Case {
        ChannelSelection channel;
        float sign;
    };
    // The right channel is the negated left, so side, half of left minus right, equals the left
    // and has sign +1.
    for (const Case& c : {Case{ChannelSelection::channel(0), 1.0f}, Case{ChannelSelection::channel(1), -1.0f},
                          Case{ChannelSelection::side(), 1.0f}}) {
        PlaybackRenderer renderer(file.open(), 44100, fade);
        renderer.setChannel(c.channel);
        renderer.seek(10000);
        const auto out = renderAll(renderer, 5000);
        ASSERT_EQ(out.samples.size(), 5000u);
        EXPECT_DOUBLE_EQ(out.blocks.front().sourceFrame, 10000.0);
        EXPECT_NEAR(out.samples.front(), 0.0f, 1e-3) << "starts from silence";
        for (int64_t i = fade; i < 5000; i += 97)
            ASSERT_NEAR(out.samples[static_cast<size_t>(i)], c.sign * static_cast<float>(10000 + i) / 100000.0f, 1e-6)
                << "frame " << i;
    }
}

TEST(PlaybackRenderer, LoopsThePassageWithFadesAtTheWrapAndReportsWhereEachStretchCameFrom) {
    const RampFile file;
    PlaybackRenderer renderer(file.open(), 44100, fade);
    renderer.setChannel(ChannelSelection::channel(0));
    renderer.setLoop(LoopPassage{20000, 24000});
    renderer.seek(20000);
    const auto out = renderAll(renderer, 14000, 700);
    ASSERT_EQ(out.samples.size(), 14000u);
    int wraps = 0;
    // Starts at 1 because the first block begins at 20000 without a wrap. As 700 does not divide
    // 4000, the count also needs blocks to be cut exactly at the loop end.
    for (size_t b = 1; b < out.blocks.size(); ++b) {
        if (out.blocks[b].sourceFrame == 20000.0)
            ++wraps;
    }
    EXPECT_EQ(wraps, 3) << "4000 frames a turn: three wraps in 14 000";
    for (int64_t i = 0; i < 14000; ++i) {
        const double source = sourceOf(out, i);
        ASSERT_GE(source, 20000.0);
        ASSERT_LT(source, 24000.0);
        const int64_t intoTurn = i % 4000;
        if (intoTurn > fade && intoTurn < 4000 - fade) {
            ASSERT_NEAR(out.samples[static_cast<size_t>(i)], static_cast<float>(source) / 100000.0f, 1e-6) << i;
        }
    }
    // The ramp drops from 0.24 to 0.20 at every wrap; the fades make that a gentle slope instead of a step.
    EXPECT_LT(tonaro::testing::largestStep(out.samples), 0.24f * 2.0f / fade);
}

TEST(PlaybackRenderer, ASeekFadesOutThenStartsAtTheNewPlace) {
    const RampFile file;
    PlaybackRenderer renderer(file.open(), 44100, fade);
    renderer.setChannel(ChannelSelection::channel(0));
    renderer.seek(1000);
    auto out = renderAll(renderer, 3000);
    renderer.seek(40000);
    const size_t before = out.samples.size();
    // Appends to the same samples and blocks, so indexes from before the seek stay valid for
    // sourceOf; renderAll would start a new result.
    while (out.samples.size() < before + 3000) {
        const auto block = renderer.render(out.samples, 500);
        out.blocks.push_back(block);
    }
    // The fade-out continues the old place for `fade` frames, then the new place begins.
    EXPECT_DOUBLE_EQ(sourceOf(out, static_cast<int64_t>(before)), 4000.0);
    EXPECT_DOUBLE_EQ(sourceOf(out, static_cast<int64_t>(before) + fade), 40000.0);
    // A hard cut from frame 4000 to 40000 would step by 0.36; the bound is 0.004.
    EXPECT_LT(tonaro::testing::largestStep(out.samples), 0.4f * 2.0f / fade);
    EXPECT_NEAR(out.samples.back(), static_cast<float>(sourceOf(out, static_cast<int64_t>(out.samples.size()) - 1)) / 100000.0f, 1e-6);
}

TEST(PlaybackRenderer, ResamplesToTheOutputRateKeepingTimeAndEndsAtTheFilesEnd) {
    tonaro::testing::TemporaryDirectory folder;
    const auto path = folder / "tone.wav";
    // 48 kHz, silence then a 1 kHz tone from 1.0 s to 1.5 s, 2 s in all.
    tonaro::testing::writeFloatWave(path, 48000, 1, 96000, [](int64_t frame, int) {
        return frame >= 48000 && frame < 72000 ? 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 1000 * frame / 48000.0)) : 0.0f;
    });
    PlaybackRenderer renderer(DecoderRegistry(defaultProviders()).makeDecoder(path, 0), 44100, fade);
    EXPECT_DOUBLE_EQ(renderer.sourcePerOutput(), 48000.0 / 44100.0);
    renderer.seek(0);
    // Asks for more than the file holds, so the end stops the loop: 96000 source frames at 48000 /
    // 44100 per output frame make 88200.
    const auto out = renderAll(renderer, 200000);
    EXPECT_TRUE(renderer.reachedEnd());
    EXPECT_NEAR(static_cast<double>(out.samples.size()), 88200.0, 50.0);
    const auto runs = tonaro::testing::toneRuns(out.samples, 1000, 44100, 441, 0.25);
    ASSERT_EQ(runs.onsets.size(), 1u);
    ASSERT_EQ(runs.offsets.size(), 1u);
    // sourceOf ignores the rate ratio inside a block, which over 1000 frames is about 88 source
    // frames or 1.8 ms, within the 6 ms allowed.
    EXPECT_NEAR(sourceOf(out, runs.onsets[0]) / 48000.0, 1.0, 0.006);
    EXPECT_NEAR(sourceOf(out, runs.offsets[0]) / 48000.0, 1.5, 0.006);
}
