#pragma once

#include "TonaroDomain/SpectrogramPalette.h"

#include <QImage>
#include <cstdint>
#include <optional>
#include <span>

namespace tonaro {

// Turns spectrogram levels into a picture on the CPU: one pixel per cell, bin 0 (0 Hz) in the bottom row,
// each level mapped through the palette's 256-entry table between the two limits.
struct SpectrogramBitmapRenderer {
    // `values` is column-major (columns × bins, bin 0 first in each column), in dB. Nothing when there are no
    // cells, too few values, or the picture cannot be allocated.
    static std::optional<QImage> makeImage(int64_t columns, int64_t bins, std::span<const float> values,
                                           SpectrogramPalette palette, float upper, float lower);
};

} // namespace tonaro
