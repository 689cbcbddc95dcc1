#include "TonaroDSP/DecibelConverter.h"

#include <cmath>

namespace tonaro::DecibelConverter {

void convert(std::span<float> powers, float referencePower) {
    for (float& x : powers) {
        const float level = 10.0f * std::log10((x + epsilon) / referencePower);
        // A NaN (from corrupt input samples) would poison every average downstream: it reads as silence
        // instead.
        if (std::isnan(level))
            x = floor;
        else
            x = level < floor ? floor : (level > ceiling ? ceiling : level);
    }
}

} // namespace tonaro::DecibelConverter
