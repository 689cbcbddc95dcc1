/*
 * Converts between exponents, point counts and bin counts of power-of-two transforms. The public
 * constructor clamps the exponent, while unclamped, which JSON loading uses, can carry one outside
 * 8…14, so size() has to check it again.
 */
#include "TonaroDomain/FFTSize.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace tonaro {

FFTSize::FFTSize(int64_t log2Value) : log2(std::clamp(log2Value, minimumLog2, maximumLog2)) {}

FFTSize FFTSize::unclamped(int64_t log2Value) {
    FFTSize size;
    // Assigned after default construction, because passing the value to the constructor would
    // clamp it.
    size.log2 = log2Value;
    return size;
}

std::vector<FFTSize> FFTSize::allSizes() {
    std::vector<FFTSize> sizes;
    for (int64_t value = minimumLog2; value <= maximumLog2; ++value)
        sizes.emplace_back(value);
    return sizes;
}

std::optional<FFTSize> FFTSize::fromPointCount(int64_t points) {
    // 2048 matches the candidate with log2 11; 1000 or 32768 matches none.
    for (const FFTSize& candidate : allSizes())
        if (candidate.size() == points)
            return candidate;
    return std::nullopt;
}

int64_t FFTSize::size() const {
    // 2^63 and beyond do not fit a signed 64-bit integer; such sizes are rejected by the engine anyway.
    if (log2 < 0 || log2 >= 63)
        return 0;
    return int64_t{1} << log2;
}

int64_t FFTSize::binCount() const {
    // Both ends of the spectrum, 0 Hz and Nyquist, have a bin: 2048 points give 1025.
    return size() / 2 + 1;
}

void to_json(nlohmann::json& json, const FFTSize& size) { json = nlohmann::json{{"log2", size.log2}}; }

void from_json(const nlohmann::json& json, FFTSize& size) {
    size = FFTSize::unclamped(json.at("log2").get<int64_t>());
}

} // namespace tonaro
