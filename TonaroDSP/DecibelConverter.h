#pragma once

#include <span>

namespace tonaro::DecibelConverter {

inline constexpr float floor = -200.0f;  // dB, also the level of silence
inline constexpr float ceiling = 40.0f;  // dB
inline constexpr float epsilon = 1e-30f; // added to every power so that silence stays finite

// In place: power x becomes 10·log10((x + 1e-30) / referencePower), clipped to −200…+40 dB.
void convert(std::span<float> powers, float referencePower);

} // namespace tonaro::DecibelConverter
