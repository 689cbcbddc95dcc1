#pragma once

// A CPU reference of the spectrogram view's picture, for the GPU tests: the same pixel-to-value mapping the
// fragment stage follows (viewport, frequency scale, nearest column, linear between bin centres, detail
// window, 256-entry palette table), written independently in double precision. Header-only: it uses the Qt
// side's types.

#include "Tonaro/Rendering/SpectrogramRenderState.h"
#include "support/PictureComparison.h"
#include "TonaroDomain/SpectrogramPalette.h"

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace tonaro::testing {

// Level of a store's spectrogram at a time fraction t of its own span and a frequency fraction f of Nyquist.
inline double referenceLevel(const Spectrogram& spectrogram, double t, double f) {
    const int64_t rows = spectrogram.layout.columnCount;
    const int64_t bins = spectrogram.layout.binCount;
    const int64_t row =
        std::clamp<int64_t>(static_cast<int64_t>(std::floor(t * static_cast<double>(rows))), 0, rows - 1);
    const double bin = std::clamp(f, 0.0, 1.0) * static_cast<double>(bins - 1);
    const int64_t low = std::clamp<int64_t>(static_cast<int64_t>(std::floor(bin)), 0, bins - 1);
    const int64_t high = std::min(low + 1, bins - 1);
    const double weight = bin - static_cast<double>(low);
    return spectrogram.value(row, low) * (1.0 - weight) + spectrogram.value(row, high) * weight;
}

// The picture of `state` in a width × height view, composited over `background` (opaque), top row first.
// Rows not analysed yet are left out of the comparison by marking them with alpha 0 in the result.
inline QImage referencePicture(const SpectrogramRenderState& state, int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    if (!state.store)
        return image;
    const Spectrogram& overview = state.store->spectrogram();
    std::vector<QColor> table;
    for (const RGBAColor& color : lookupTable(state.palette, 256))
        table.push_back(QColor(int(std::clamp(color[0], 0.0f, 1.0f) * 255.0f),
                               int(std::clamp(color[1], 0.0f, 1.0f) * 255.0f),
                               int(std::clamp(color[2], 0.0f, 1.0f) * 255.0f)));
    const double nyquist = overview.layout.sampleRate * 0.5;
    const double floor = nyquist > 0.0 ? std::min(0.5, 20.0 / nyquist) : 0.001;
    const SpectrogramViewport& view = state.viewport;
    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
            const double x = (px + 0.5) / width;
            const double y = 1.0 - (py + 0.5) / height;
            const double t = view.timeStart + x * (view.timeEnd - view.timeStart);
            const double s = view.frequencyStart + y * (view.frequencyEnd - view.frequencyStart);
            const double f =
                state.scale == FrequencyScale::logarithmic ? floor * std::pow(1.0 / floor, s) : s;
            double level = 0.0;
            bool analysed = false;
            if (state.detailStore && state.detailRange &&
                state.detailRange->second > state.detailRange->first) {
                const auto [a, b] = *state.detailRange;
                const double detailT = (t - a) / (b - a);
                const Spectrogram& detail = state.detailStore->spectrogram();
                if (detailT >= 0.0 && detailT <= 1.0 && detailT < detail.fillFraction()) {
                    level = referenceLevel(detail, detailT, f);
                    analysed = true;
                }
            }
            if (!analysed) {
                level = referenceLevel(overview, t, f);
                analysed = t < overview.fillFraction();
            }
            if (!analysed)
                continue;
            const double normalised = std::clamp((level - state.decibelRange.lower) /
                                                     (state.decibelRange.upper - state.decibelRange.lower),
                                                 0.0, 1.0);
            image.setPixelColor(px, py,
                                table[static_cast<size_t>(std::clamp(normalised * 255.0, 0.0, 255.0))]);
        }
    }
    return image;
}

} // namespace tonaro::testing
