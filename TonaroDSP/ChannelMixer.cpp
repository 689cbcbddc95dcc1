/*
 * Folds planar channel samples into one mono signal held in the caller's storage. The span version
 * does the work: it rejects unusable input before writing, then tries a single channel, then mid
 * or side, then the average. The vector version forwards to it and never resizes, so the caller
 * must size the vector first.
 */
#include "TonaroDSP/ChannelMixer.h"

#include <algorithm>

namespace tonaro::ChannelMixer {

void mix(const PCMBuffer& buffer, const ChannelSelection& channel, std::span<float> mono) {
    const int64_t frames = buffer.frameLength;
    // The smaller of the two counts, so a declared count above the stored channels cannot index
    // past them.
    const auto channels =
        std::min<int64_t>(buffer.channelCount, static_cast<int64_t>(buffer.channels.size()));
    if (frames < 1 || channels < 1 || static_cast<int64_t>(mono.size()) < frames)
        return;
    // A frame length beyond what the channels hold would read past their ends.
    for (int64_t c = 0; c < channels; ++c) {
        if (static_cast<int64_t>(buffer.channels[static_cast<size_t>(c)].size()) < frames)
            return;
    }
    const auto count = static_cast<size_t>(frames);
    auto index = channel.channelIndex();
    if (index && *index >= 0 && *index < channels) {
        std::copy_n(buffer.channels[static_cast<size_t>(*index)].begin(), count, mono.begin());
        return;
    }
    if (channel.needsStereo() && channels == 2) {
        const float* left = buffer.channels[0].data();
        const float* right = buffer.channels[1].data();
        // For L = 0.8 and R = 0.2, mid gives 0.5 and side gives 0.3.
        const float sign = channel.kind() == ChannelSelection::Kind::side ? -1.0f : 1.0f;
        for (size_t i = 0; i < count; ++i)
            mono[i] = (left[i] + sign * right[i]) * 0.5f;
        return;
    }
    if (channels == 2) {
        // The common case in one pass; the same sum and product as the general path below.
        const float* left = buffer.channels[0].data();
        const float* right = buffer.channels[1].data();
        for (size_t i = 0; i < count; ++i)
            mono[i] = (left[i] + right[i]) * 0.5f;
        return;
    }
    // The output doubles as the accumulator: channels 0.3, 0.6 and 0.9 sum to 1.8, and scaling by
    // 1/3 gives 0.6.
    std::copy_n(buffer.channels[0].begin(), count, mono.begin());
    for (int64_t c = 1; c < channels; ++c) {
        const auto& samples = buffer.channels[static_cast<size_t>(c)];
        for (size_t i = 0; i < count; ++i)
            mono[i] += samples[i];
    }
    if (channels > 1) {
        const float scale = 1.0f / static_cast<float>(channels);
        for (size_t i = 0; i < count; ++i)
            mono[i] *= scale;
    }
}

void mix(const PCMBuffer& buffer, const ChannelSelection& channel, std::vector<float>& mono) {
    // The explicit span selects the other overload; passing the vector itself would recurse
    // without end.
    mix(buffer, channel, std::span<float>(mono));
}

} // namespace tonaro::ChannelMixer
