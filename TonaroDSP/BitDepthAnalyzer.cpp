#include "TonaroDSP/BitDepthAnalyzer.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace tonaro {

namespace {
constexpr float gridScale = 8388608.0f; // 2^23: full scale on the 24-bit grid
constexpr float gridTolerance = 0.01f;
// Scaled samples outside this range cannot be held by a 32-bit integer and cannot lie on a 24-bit grid.
constexpr float int32Limit = 2147483520.0f; // largest float below 2^31
// Samples checked per pass: a fixed trip count lets the compiler vectorise the loop without an epilogue.
constexpr size_t chunkFrames = 256;

// Checks `Count` samples and ORs their grid integers into `mask`. Returns false when a sample lies off the
// grid (NaN, infinite and out-of-range samples included); `mask` then holds no meaning. The loop has no
// branches so that it vectorises: a sample passes when its distance to the nearest integer is at most the
// tolerance, and that distance and that integer are the same whichever way exact halves would round (a half
// is 0.5 away from both neighbours and fails either way).
template <size_t Count> bool checkChunk(const float* samples, int32_t& mask) {
    int32_t bad = 0;
    int32_t bits = 0;
    for (size_t i = 0; i < Count; ++i) {
        const float x = samples[i] * gridScale; // exact: a power-of-two scale
        // NaN, infinities and values a 32-bit integer cannot hold fail; they are zeroed (as bits, without a
        // branch) so that the conversion below stays defined.
        const auto inRange = static_cast<int32_t>(std::abs(x) <= int32Limit);
        const auto held = std::bit_cast<float>(std::bit_cast<int32_t>(x) & -inRange);
        const auto whole = static_cast<int32_t>(held); // toward zero
        // Exact, and within (−1, 1) for samples in range: from 2^23 up every float is an integer.
        const float fraction = x - static_cast<float>(whole);
        const float magnitude = std::abs(fraction);
        // 1 − magnitude is exact whenever it is the smaller of the two.
        const float distance = std::min(magnitude, 1.0f - magnitude);
        bad |= (inRange ^ 1) | static_cast<int32_t>(!(distance <= gridTolerance));
        bits |= whole + static_cast<int32_t>(fraction > 0.5f) - static_cast<int32_t>(fraction < -0.5f);
    }
    mask |= bits;
    return bad == 0;
}

} // namespace

void BitDepthAnalyzer::process(const PCMBuffer& buffer) {
    process(buffer, 0, buffer.frameLength);
}

void BitDepthAnalyzer::merge(const BitDepthAnalyzer& other) {
    orMask_ |= other.orMask_;
    exceedsTwentyFourBits_ = exceedsTwentyFourBits_ || other.exceedsTwentyFourBits_;
}

void BitDepthAnalyzer::process(const PCMBuffer& buffer, int64_t firstFrame, int64_t frameCount) {
    if (firstFrame < 0 || firstFrame >= buffer.frameLength || frameCount < 1 || exceedsTwentyFourBits_)
        return;
    const int64_t end = firstFrame + std::min(frameCount, buffer.frameLength - firstFrame);
    const auto count = static_cast<size_t>(end);
    for (const auto& channel : buffer.channels) {
        if (channel.size() < count)
            continue; // a frame length beyond the channel's storage is not data
        const float* samples = channel.data();
        size_t start = static_cast<size_t>(firstFrame);
        for (; start + chunkFrames <= count; start += chunkFrames) {
            if (!checkChunk<chunkFrames>(samples + start, orMask_)) {
                exceedsTwentyFourBits_ = true;
                return;
            }
        }
        for (; start < count; ++start) {
            if (!checkChunk<1>(samples + start, orMask_)) {
                exceedsTwentyFourBits_ = true;
                return;
            }
        }
    }
}

std::optional<int64_t> BitDepthAnalyzer::effectiveBitDepth() const {
    if (exceedsTwentyFourBits_ || orMask_ == 0)
        return std::nullopt;
    const auto trailingZeros = std::countr_zero(static_cast<uint32_t>(orMask_) | 0x800000u);
    return 24 - trailingZeros;
}

} // namespace tonaro
