#pragma once

#include "Tonaro/Export/SpectrogramExportRequest.h"

#include <QImage>

namespace tonaro {

// The 1600 × 900 poster of a comparison: both files named with their verdicts and the comparison's summary,
// then either A's and B's spectrograms stacked on one time axis (B moved by its offset) and one frequency
// axis with the palette's legend, or the difference A − B with the diverging legend around 0 dB.
struct ComparisonPosterPainter {
    // Needs request.comparison; throws exportFailed when there is nothing to draw.
    static QImage render(const SpectrogramExportRequest& request);
    // The level picture of a difference: one pixel per cell, bin 0 at the bottom, through the diverging
    // palette from −span to +span dB. Nothing without cells.
    static std::optional<QImage> differenceImage(const Spectrogram& difference, float span);
};

} // namespace tonaro
