/*
 * Checks that the grid fits an image and that enough levels are there, reduces the palette to
 * bytes once, then looks up one colour per cell. Levels arrive column by column while image rows
 * run across columns, so the copy loops go block by block and flip the vertical axis.
 */
#include "Tonaro/Export/SpectrogramBitmapRenderer.h"

#include <QColorSpace>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace tonaro {

std::optional<QImage> SpectrogramBitmapRenderer::makeImage(int64_t columns, int64_t bins,
                                                           std::span<const float> values,
                                                           SpectrogramPalette palette, float upper,
                                                           float lower) {
    // A quarter of the int range, so the casts to int hold and four bytes per pixel of a row still
    // fit an int.
    constexpr int64_t largestSide = std::numeric_limits<int>::max() / 4;
    if (columns < 1 || bins < 1 || columns > largestSide || bins > largestSide)
        return std::nullopt;
    // Divides instead of multiplying, so huge sizes cannot overflow: 10 values in 3 columns allow
    // 3 bins at most.
    if (static_cast<uint64_t>(values.size()) / static_cast<uint64_t>(columns) < static_cast<uint64_t>(bins))
        return std::nullopt;

    std::array<std::array<uchar, 3>, 256> table;
    const auto colors = lookupTable(palette, 256);
    for (size_t i = 0; i < 256; ++i)
        for (size_t channel = 0; channel < 3; ++channel)
            table[i][channel] = static_cast<uchar>(std::clamp(colors[i][channel], 0.0f, 1.0f) * 255.0f);

    QImage image(static_cast<int>(columns), static_cast<int>(bins), QImage::Format_RGBX8888);
    if (image.isNull())
        return std::nullopt;
    image.fill(Qt::white); // every byte 255; the fourth stays so
    image.setColorSpace(QColorSpace::SRgb);

    // Table steps per decibel: limits of 0 and -120 give 2.125, so -60 dB becomes 127.5 and takes
    // entry 127.
    const float scale = 255.0f / (upper - lower);
    // Columns are read in blocks so that both the column-major values and the image rows stay in cache.
    constexpr int64_t block = 32;
    for (int64_t firstColumn = 0; firstColumn < columns; firstColumn += block) {
        const int64_t endColumn = std::min(columns, firstColumn + block);
        for (int64_t b = 0; b < bins; ++b) {
            // Image rows count from the top, so bin 0 goes to row bins - 1.
            uchar* pixel = image.scanLine(static_cast<int>(bins - 1 - b)) + 4 * firstColumn;
            for (int64_t c = firstColumn; c < endColumn; ++c, pixel += 4) {
                float w = scale * (values[static_cast<size_t>(c * bins + b)] - lower);
                // A NaN level (or an empty range) draws as the lowest colour.
                w = std::isnan(w) ? 0.0f : std::clamp(w, 0.0f, 255.0f);
                const auto& color = table[static_cast<size_t>(w)];
                pixel[0] = color[0];
                pixel[1] = color[1];
                pixel[2] = color[2];
            }
        }
    }
    return image;
}

} // namespace tonaro
