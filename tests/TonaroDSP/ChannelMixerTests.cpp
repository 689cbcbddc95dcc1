/*
 * Checks how one output channel is made from a buffer: the average of the channels, a single
 * channel, or the half sum or half difference of a stereo pair. The tests fill output vectors with
 * known values first, so that what the mixer writes, and where it leaves the output untouched, can
 * both be seen.
 */
#include "TonaroDSP/ChannelMixer.h"

#include <gtest/gtest.h>

using namespace tonaro;

namespace {

// Capacity must hold the longest list, since the copy does not check it. frameLength is set
// freely, even beyond the capacity.
PCMBuffer makeBuffer(const std::vector<std::vector<float>>& channels, int64_t capacity, int64_t frameLength) {
    PCMBuffer buffer(static_cast<int64_t>(channels.size()), capacity);
    for (size_t c = 0; c < channels.size(); ++c)
        std::copy(channels[c].begin(), channels[c].end(), buffer.channels[c].begin());
    buffer.frameLength = frameLength;
    return buffer;
}

} // namespace

TEST(ChannelMixerTests, MixAndChannelChoice) {
    const auto stereo = makeBuffer({{1.0f, 0.5f, 0.25f}, {-1.0f, 0.5f, 0.75f}}, 4, 3);
    const auto threeChannels = makeBuffer({{3.0f}, {0.0f}, {0.0f}}, 1, 1);
    const auto mono = makeBuffer({{0.1f, -0.2f, 0.3f}}, 3, 3);
    struct Case {
        const char* name;
        const PCMBuffer* buffer;
        ChannelSelection channel;
        std::vector<float> expected;
    };
    // Side of the stereo buffer works out as (1 − −1) / 2 = 1, (0.5 − 0.5) / 2 = 0 and (0.25 −
    // 0.75) / 2 = −0.25. With one or three channels there is no pair, and the plain mix is
    // expected instead.
    const Case cases[] = {
        {"stereo mix averages", &stereo, ChannelSelection::mix(), {0.0f, 0.5f, 0.5f}},
        {"left", &stereo, ChannelSelection::channel(0), {1.0f, 0.5f, 0.25f}},
        {"right", &stereo, ChannelSelection::channel(1), {-1.0f, 0.5f, 0.75f}},
        {"missing channel mixes", &stereo, ChannelSelection::channel(2), {0.0f, 0.5f, 0.5f}},
        {"three channels divide by three", &threeChannels, ChannelSelection::mix(), {1.0f}},
        {"mono copies unchanged", &mono, ChannelSelection::mix(), {0.1f, -0.2f, 0.3f}},
        {"stereo mid is (L + R) / 2", &stereo, ChannelSelection::mid(), {0.0f, 0.5f, 0.5f}},
        {"stereo side is (L - R) / 2", &stereo, ChannelSelection::side(), {1.0f, 0.0f, -0.25f}},
        {"side of mono mixes", &mono, ChannelSelection::side(), {0.1f, -0.2f, 0.3f}},
        {"mid of three channels mixes", &threeChannels, ChannelSelection::mid(), {1.0f}},
    };
    for (const auto& c : cases) {
        // Two extra slots hold 9, a value no case expects, so a write past the valid frames shows.
        std::vector<float> out(c.expected.size() + 2, 9.0f);
        ChannelMixer::mix(*c.buffer, c.channel, out);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_FLOAT_EQ(out[i], c.expected[i]) << c.name << " i=" << i;
        // Samples beyond the frame length are left alone.
        EXPECT_EQ(out[c.expected.size()], 9.0f) << c.name;
        EXPECT_EQ(out.back(), 9.0f) << c.name;
    }
}

TEST(ChannelMixerTests, OnlyTheValidFramesAreMixed) {
    // Capacity 4 with stale data after frame 2: only the first two frames count.
    auto buffer = makeBuffer({{1, 1, 7, 7}, {3, 3, 7, 7}}, 4, 2);
    std::vector<float> out(4, 0.0f);
    ChannelMixer::mix(buffer, ChannelSelection::mix(), out);
    // Each valid frame gives (1 + 3) / 2 = 2; the output's last two samples keep their 0.
    EXPECT_EQ(out, (std::vector<float>{2, 2, 0, 0}));
}

TEST(ChannelMixerTests, NothingIsWrittenForEmptyBuffersOrShortOutput) {
    std::vector<float> out(3, 9.0f);
    ChannelMixer::mix(makeBuffer({{1, 1, 1}}, 3, 0), ChannelSelection::mix(), out);
    EXPECT_EQ(out, std::vector<float>(3, 9.0f));
    ChannelMixer::mix(PCMBuffer(0, 3), ChannelSelection::mix(), out);
    EXPECT_EQ(out, std::vector<float>(3, 9.0f));
    // Three valid frames do not fit an output of two, and the call then writes nothing rather than
    // the part that fits.
    std::vector<float> shortOut(2, 9.0f);
    ChannelMixer::mix(makeBuffer({{1, 1, 1}}, 3, 3), ChannelSelection::mix(), shortOut);
    EXPECT_EQ(shortOut, std::vector<float>(2, 9.0f));
    // A frame length the channels cannot hold is not read.
    auto overlong = makeBuffer({{1, 1}}, 2, 5);
    std::vector<float> wide(5, 9.0f);
    ChannelMixer::mix(overlong, ChannelSelection::mix(), wide);
    EXPECT_EQ(wide, std::vector<float>(5, 9.0f));
}
