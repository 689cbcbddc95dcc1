#pragma once

#include "Tonaro/Spectrogram/SpectrogramCoordinateMapper.h"
#include "TonaroDomain/AudioFileInfo.h"
#include "TonaroDomain/DecibelRange.h"
#include "TonaroDomain/SpectrogramLayout.h"

#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

namespace tonaro {

// Where the frequency and time axes, the decibel legend and the cutoff marker put their ticks and labels, in
// points of their own canvas (y down from the top edge, x right from the left edge). Positions come from the
// coordinate mapper, the formulas the GPU picture uses, so the labels line up with it at every zoom, pan,
// scale and decibel range. Labels come from the formatting functions.
struct SpectrogramAxisLayout {
    struct Tick {
        double value = 0.0;       // Hz, seconds or dB
        double position = 0.0;    // y of the tick (frequency axis, legend) or x (time axis), points
        double labelCentre = 0.0; // the label's centre on the same axis, kept inside the canvas
        QString label;

        friend bool operator==(const Tick&, const Tick&) = default;
    };

    struct CutoffMarker {
        double lineY = 0.0;  // points from the top of the plot
        QPointF labelCentre; // just above the line, never above the top edge
        QString label;       // "Corte 16.0 kHz"

        friend bool operator==(const CutoffMarker&, const CutoffMarker&) = default;
    };

    // A label's centre stays this far inside the frequency axis and the legend (points).
    static constexpr double verticalLabelInset = 6.0;
    // A time label's centre stays this far inside the time axis (points).
    static constexpr double horizontalLabelInset = 16.0;
    // Points of plot height per requested frequency tick, of legend height per decibel tick and of plot width
    // per time tick.
    static constexpr double frequencyTickSpacing = 46.0;
    static constexpr double decibelTickSpacing = 40.0;
    static constexpr double timeTickSpacing = 90.0;
    static constexpr double cutoffLabelX = 67.2;

    // The mapper of the picture: Nyquist frequency and duration from the spectrogram's layout, else from the
    // file facts, else 22 050 Hz and 0 s.
    static SpectrogramCoordinateMapper canvasMapper(const SpectrogramViewport& viewport, FrequencyScale scale,
                                                    const SpectrogramLayout* layout,
                                                    const std::optional<AudioFileInfo>& info);

    // Ticks of the frequency axis, `height` points high, bottom to top; ticks more than a point outside the
    // axis are left out.
    static std::vector<Tick> frequencyTicks(const SpectrogramCoordinateMapper& mapper, double height);
    // Ticks of the time axis, `width` points wide, left to right; tenths of a second under 10 s of view.
    static std::vector<Tick> timeTicks(const SpectrogramCoordinateMapper& mapper, double width);
    // Labels of the decibel legend, `height` points high; position is the unclamped y of the level.
    static std::vector<Tick> decibelTicks(const DecibelRange& range, double height);
    // Nothing when `frequency` (Hz) lies outside the visible band of a plot `height` points high.
    static std::optional<CutoffMarker> cutoffMarker(double frequency,
                                                    const SpectrogramCoordinateMapper& mapper, double height);
};

} // namespace tonaro
