/*
 * Appends each read's mono mix and folds its raw samples into running hash lanes, so reads must
 * arrive in stream order. The digest is computed from the lanes without changing them, and can be
 * taken between reads.
 */
#include "TonaroEngine/SampleTap.h"

#include "TonaroDSP/ChannelMixer.h"

#include <algorithm>
#include <bit>

namespace tonaro {

namespace {

constexpr uint64_t firstPrime = 0x9e3779b185ebca87ull;
constexpr uint64_t secondPrime = 0xc2b2ae3d27d4eb4full;

} // namespace

void SampleTap::take(const PCMBuffer& buffer, int64_t frames) {
    frames = std::clamp<int64_t>(std::min(frames, buffer.frameLength), 0, buffer.capacity);
    if (frames < 1 || buffer.channelCount < 1)
        return;
    // The first non-empty read fixes the channel count; a later mismatch only clears complete_,
    // and its frames are still mixed and hashed.
    if (channelCount_ == 0)
        channelCount_ = buffer.channelCount;
    else if (channelCount_ != buffer.channelCount)
        complete_ = false;

    // The mixer writes the buffer's whole frameLength; only the first `frames` are kept.
    block_.resize(size_t(buffer.frameLength));
    ChannelMixer::mix(buffer, ChannelSelection::mix(), block_);
    mono_.insert(mono_.end(), block_.begin(), block_.begin() + frames);

    const auto channels = size_t(buffer.channelCount);
    for (int64_t frame = 0; frame < frames; ++frame)
        for (size_t channel = 0; channel < channels; ++channel) {
            // Hashing bits rather than values makes 0.0 and -0.0 differ.
            const uint64_t bits = std::bit_cast<uint32_t>(buffer.channels[channel][size_t(frame)]);
            // The count runs on across calls: in stereo, frame 0 feeds lanes 0 and 1, frame 1
            // lanes 2 and 3, wherever blocks split.
            uint64_t& lane = lanes_[sampleCount_++ & 3];
            lane = std::rotl(lane + bits * firstPrime, 31) * secondPrime;
        }
    frameCount_ += frames;
}

std::array<uint64_t, 2> SampleTap::digest() const {
    // The lanes folded into two words; the count keeps a stream and its prefix apart.
    auto fold = [](uint64_t a, uint64_t b) { return std::rotl(a * firstPrime ^ b, 27) * secondPrime; };
    return {fold(fold(lanes_[0], lanes_[1]), sampleCount_), fold(fold(lanes_[2], lanes_[3]), ~sampleCount_)};
}

void SampleTap::reserve(int64_t frames) {
    if (frames > 0)
        mono_.reserve(size_t(frames));
}

// Also sets complete_ again and drops reserved room, so reserve() belongs after it.
void SampleTap::restart() {
    *this = SampleTap();
}

} // namespace tonaro
