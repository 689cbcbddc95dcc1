#pragma once

#include "Tonaro/Export/ImageExporting.h"

#include <QImage>
#include <QString>
#include <vector>

namespace tonaro {

// The 1600 × 900 PNG poster of a whole file: title, file facts and verdict with the evidence that decided it,
// the spectrogram on a linear frequency axis with its axes, the map of the verdict's stretches under the time
// axis, a decibel legend and a caption with the analysis settings. Ignores zoom,
// frequency scale and detail. A request with a comparison gets the comparison's poster instead
// (ComparisonPosterPainter). Written atomically, and only where OutputDestination allows (never over the
// analysed file); failures are TonaroError::exportFailed.
class PNGImageExporter final : public ImageExporting {
  public:
    static constexpr int width = 1600;
    static constexpr int height = 900;

    void exportImage(const SpectrogramExportRequest& request,
                     const std::filesystem::path& destination) override;

    // The poster itself, before encoding; throws exportFailed when there is nothing to draw.
    static QImage renderPoster(const SpectrogramExportRequest& request);

    // A tick of an axis: its place in pixels (y for frequency and legend, x for time) and its label.
    struct AxisTick {
        double position;
        QString label;
        friend bool operator==(const AxisTick&, const AxisTick&) = default;
    };
    // One stretch of the mixed-source analysis in the strip under the time axis, in pixels.
    struct SegmentBar {
        double left;
        double right;
        bool isAnalysed;
        bool hasWall;
        QString label; // the wall's frequency ("16.0 kHz"); empty without a wall
        friend bool operator==(const SegmentBar&, const SegmentBar&) = default;
    };

    // Where the strip of stretches lies: from segmentStripTop, segmentStripHeight pixels high.
    static constexpr double segmentStripTop = 876;
    static constexpr double segmentStripHeight = 12;

    // The texts and axes as the poster draws them.
    static QString title(const SpectrogramExportRequest& request);
    static QString subtitle(const SpectrogramExportRequest& request);
    // The measurement that decided the verdict, on the line under the subtitle; empty without a verdict.
    static QString verdictEvidence(const SpectrogramExportRequest& request);
    // The verdict's stretches; none without a verdict or without a duration.
    static std::vector<SegmentBar> segmentBars(const SpectrogramExportRequest& request);
    static QString caption(const SpectrogramExportRequest& request);
    static std::vector<AxisTick> frequencyTicks(const SpectrogramExportRequest& request);
    // None when the file has no duration.
    static std::vector<AxisTick> timeTicks(const SpectrogramExportRequest& request);
    static std::vector<AxisTick> legendTicks(const SpectrogramExportRequest& request);
};

} // namespace tonaro
