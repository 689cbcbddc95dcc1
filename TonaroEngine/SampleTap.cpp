#include "TonaroEngine/SampleTap.h"

#include "TonaroDSP/ChannelMixer.h"

#include <algorithm>
#include <bit>

namespace tonaro {

namespace {

constexpr uint64_t firstPrime = 0x9e3779b185ebca87ull;
constexpr uint64_t secondPrime = 0xc2b2ae3d27d4eb4full;
constexpr uint64_t fnvPrime = 0x100000001b3ull;

} // namespace

void SampleTap::take(const PCMBuffer& buffer, int64_t frames) {
    frames = std::clamp<int64_t>(std::min(frames, buffer.frameLength), 0, buffer.capacity);
    if (frames < 1 || buffer.channelCount < 1)
        return;
    if (channelCount_ == 0)
        channelCount_ = buffer.channelCount;
    else if (channelCount_ != buffer.channelCount)
        complete_ = false;

    const size_t start = mono_.size();
    // The mixer writes the buffer's whole frameLength; what lies beyond `frames` is dropped again.
    mono_.resize(start + size_t(buffer.frameLength));
    ChannelMixer::mix(buffer, ChannelSelection::mix(), std::span<float>(mono_).subspan(start));
    mono_.resize(start + size_t(frames));

    // Two independent lanes over the samples' bit patterns, frame by frame: one multiply–rotate lane and
    // one FNV-1a lane over whole words.
    uint64_t first = digest_[0];
    uint64_t second = digest_[1];
    for (int64_t frame = 0; frame < frames; ++frame)
        for (int64_t channel = 0; channel < buffer.channelCount; ++channel) {
            const uint64_t bits = std::bit_cast<uint32_t>(buffer.channels[size_t(channel)][size_t(frame)]);
            first = std::rotl(first + bits * firstPrime, 31) * secondPrime;
            second = (second ^ bits) * fnvPrime;
        }
    digest_ = {first, second};
    frameCount_ += frames;
}

void SampleTap::restart() {
    *this = SampleTap();
}

} // namespace tonaro
