#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <vector>

namespace tonaro {

// Transform length as a power of two: 2^log2 points. Construction clamps into 8...14; JSON decoding does not.
struct FFTSize {
    static constexpr int64_t minimumLog2 = 8;
    static constexpr int64_t maximumLog2 = 14;
    static constexpr int64_t defaultLog2 = 11;

    int64_t log2 = defaultLog2;

    FFTSize() = default;
    explicit FFTSize(int64_t log2Value);

    // Builds a size without clamping (JSON decoding keeps the stored value).
    static FFTSize unclamped(int64_t log2Value);
    static FFTSize minimum() { return FFTSize(minimumLog2); }
    static FFTSize maximum() { return FFTSize(maximumLog2); }
    static std::vector<FFTSize> allSizes();
    // The size of `points` points; nothing unless it is a power of two from minimum to maximum.
    static std::optional<FFTSize> fromPointCount(int64_t points);

    // 2^log2 points; 0 when log2 is negative or too large for 64 bits.
    int64_t size() const;
    // size / 2 + 1 (1 when size is 0).
    int64_t binCount() const;
    FFTSize larger() const { return FFTSize(log2 + 1); }
    FFTSize smaller() const { return FFTSize(log2 - 1); }

    friend bool operator==(const FFTSize&, const FFTSize&) = default;
    friend auto operator<=>(const FFTSize&, const FFTSize&) = default;
};

void to_json(nlohmann::json& json, const FFTSize& size);
void from_json(const nlohmann::json& json, FFTSize& size);

} // namespace tonaro
