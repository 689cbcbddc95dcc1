#pragma once

namespace tonaro {

// The sample rates audio formats carry: from 1 Hz up to DSD1024 (1024 × 44 100 Hz), the highest of all. A
// header that declares a rate outside them is damaged or made up, and every decoder refuses it
// (TonaroError::impossibleHeader) instead of analysing it as if it meant something. DSD counts at its one-bit
// rate, not at the rate of the PCM made from it.
struct SampleRateLimits {
    static constexpr double lowest = 1.0;
    static constexpr double highest = 45'158'400.0;

    // False for NaN too.
    static constexpr bool contains(double hertz) { return hertz >= lowest && hertz <= highest; }
};

} // namespace tonaro
