#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tonaro {

// Quality class of lossy-coded audio, ordered from worst to best.
enum class LossyEstimate : int { veryLow = 0, low = 1, standard = 2, good = 3, high = 4, veryHigh = 5 };

inline constexpr std::array<LossyEstimate, 6> allLossyEstimates{LossyEstimate::veryLow,  LossyEstimate::low,
                                                                LossyEstimate::standard, LossyEstimate::good,
                                                                LossyEstimate::high,     LossyEstimate::veryHigh};

LossyEstimate lossyEstimateFromCutoff(double frequencyHz);
LossyEstimate lossyEstimateFromBitrate(int64_t bitsPerSecond);
std::optional<LossyEstimate> lossyEstimateFromRawValue(int raw);
inline int rawValue(LossyEstimate estimate) { return static_cast<int>(estimate); }
// The typical bit rate of the class as shown to the user ("~128 kbps").
std::string bitrateLabel(LossyEstimate estimate);
// The case's name as written in code ("veryHigh").
std::string caseName(LossyEstimate estimate);

} // namespace tonaro
