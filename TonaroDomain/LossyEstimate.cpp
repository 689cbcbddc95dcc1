/*
 * Sorts a cutoff frequency or a bit rate into six quality classes through ascending thresholds,
 * and turns classes into labels and names. The order of the tests matters: each one relies on the
 * lower ranges having returned already.
 */
#include "TonaroDomain/LossyEstimate.h"

namespace tonaro {

// Each bound belongs to the class above it: 16000 Hz is standard, and exactly 17200 Hz is already
// good. NaN fails all the comparisons and ends as veryHigh.
LossyEstimate lossyEstimateFromCutoff(double f) {
    if (f < 12500)
        return LossyEstimate::veryLow;
    if (f < 15000)
        return LossyEstimate::low;
    if (f < 17200)
        return LossyEstimate::standard;
    if (f < 19100)
        return LossyEstimate::good;
    if (f < 19800)
        return LossyEstimate::high;
    return LossyEstimate::veryHigh;
}

// The bounds lie between common rates, so 128000 gives standard, 192000 good and 256000 high. Zero
// and negative rates count as veryLow.
LossyEstimate lossyEstimateFromBitrate(int64_t r) {
    if (r < 80000)
        return LossyEstimate::veryLow;
    if (r < 112000)
        return LossyEstimate::low;
    if (r < 150000)
        return LossyEstimate::standard;
    if (r < 210000)
        return LossyEstimate::good;
    if (r < 290000)
        return LossyEstimate::high;
    return LossyEstimate::veryHigh;
}

std::optional<LossyEstimate> lossyEstimateFromRawValue(int raw) {
    // The cast itself would accept any int, so this check keeps out values without an enumerator;
    // its bounds must follow the enum.
    if (raw < 0 || raw > 5)
        return std::nullopt;
    return static_cast<LossyEstimate>(raw);
}

std::string bitrateLabel(LossyEstimate estimate) {
    switch (estimate) {
    case LossyEstimate::veryLow:
        return "≤ 64 kbps";
    case LossyEstimate::low:
        return "~96 kbps";
    case LossyEstimate::standard:
        return "~128 kbps";
    case LossyEstimate::good:
        return "160–192 kbps";
    case LossyEstimate::high:
        return "224–256 kbps";
    case LossyEstimate::veryHigh:
        return "~320 kbps";
    }
    return "";
}

std::string caseName(LossyEstimate estimate) {
    switch (estimate) {
    case LossyEstimate::veryLow:
        return "veryLow";
    case LossyEstimate::low:
        return "low";
    case LossyEstimate::standard:
        return "standard";
    case LossyEstimate::good:
        return "good";
    case LossyEstimate::high:
        return "high";
    case LossyEstimate::veryHigh:
        return "veryHigh";
    }
    return "";
}

} // namespace tonaro
