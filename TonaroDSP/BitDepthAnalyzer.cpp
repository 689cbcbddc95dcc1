#include "TonaroDSP/BitDepthAnalyzer.h"

#include <bit>
#include <cmath>

namespace tonaro {

namespace {
constexpr float gridScale = 8388608.0f; // 2^23: full scale on the 24-bit grid
constexpr float gridTolerance = 0.01f;
// Scaled samples outside this range cannot be held by a 32-bit integer and cannot lie on a 24-bit grid.
constexpr float int32Limit = 2147483520.0f; // largest float below 2^31
} // namespace

void BitDepthAnalyzer::process(const PCMBuffer& buffer) {
    const int64_t frames = buffer.frameLength;
    if (frames < 1 || exceedsTwentyFourBits_)
        return;
    const auto count = static_cast<size_t>(frames);
    if (scaled_.size() < count) {
        scaled_.assign(count, 0.0f);
        rounded_.assign(count, 0);
    }
    for (const auto& channel : buffer.channels) {
        if (exceedsTwentyFourBits_)
            break;
        if (channel.size() < count)
            continue; // a frame length beyond the channel's storage is not data
        for (size_t i = 0; i < count; ++i)
            scaled_[i] = channel[i] * gridScale;
        for (size_t i = 0; i < count; ++i) {
            const float x = scaled_[i];
            rounded_[i] = (std::abs(x) <= int32Limit) ? static_cast<int32_t>(std::lround(x)) : 0;
        }
        for (size_t i = 0; i < count; ++i) {
            // NaN and out-of-range samples fail this test too.
            if (!(std::abs(scaled_[i] - static_cast<float>(rounded_[i])) <= gridTolerance)) {
                exceedsTwentyFourBits_ = true;
                break;
            }
            orMask_ |= rounded_[i];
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
