#pragma once

#include "Tonaro/Export/ImageExporting.h"

#include <QImage>
#include <QString>
#include <vector>

namespace tonaro {

// The 1600 × 900 PNG poster of a whole file: title, file facts and verdict, the spectrogram on a linear
// frequency axis with its axes, a decibel legend and a caption with the analysis settings. Ignores zoom,
// frequency scale and detail. Written atomically, and only where OutputDestination allows (never over the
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
    // The texts and axes as the poster draws them.
    static QString title(const SpectrogramExportRequest& request);
    static QString subtitle(const SpectrogramExportRequest& request);
    static QString caption(const SpectrogramExportRequest& request);
    static std::vector<AxisTick> frequencyTicks(const SpectrogramExportRequest& request);
    // None when the file has no duration.
    static std::vector<AxisTick> timeTicks(const SpectrogramExportRequest& request);
    static std::vector<AxisTick> legendTicks(const SpectrogramExportRequest& request);
};

} // namespace tonaro
