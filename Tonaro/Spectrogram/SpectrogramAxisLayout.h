#pragma once

#include "Tonaro/Spectrogram/SpectrogramCoordinateMapper.h"
#include "TonaroDomain/AudioFileInfo.h"
#include "TonaroDomain/DecibelRange.h"
#include "TonaroDomain/SegmentEvidence.h"
#include "TonaroDomain/SpectrogramLayout.h"

#include <QPointF>
#include <QString>

#include <array>
#include <cstdint>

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

    // A faint line where common lossy encoders cut the band, with its bit rate ("128 kbps").
    struct BitrateMark {
        double frequency = 0.0; // Hz
        double lineY = 0.0;     // points from the top of the plot
        bool hasLabel = false;  // false where the label would overlap the one above
        QString label;

        friend bool operator==(const BitrateMark&, const BitrateMark&) = default;
    };

    // One stretch of the mixed-source analysis under the plot.
    struct SegmentMark {
        int index = 0;     // position in the report's list, from 0
        double x = 0.0;    // left edge, points from the left of the plot, clipped to it
        double width = 0.0;
        bool isAnalysed = false;
        bool hasWall = false;
        // What the pointer and screen readers get: "Tramo 3 de 16, 0:24–0:36: pared en 16.0 kHz".
        QString description;

        friend bool operator==(const SegmentMark&, const SegmentMark&) = default;
    };

    // Where common MP3 and AAC encoders put their low-pass, by bit rate (stereo, constant bit rate).
    struct EncoderCutoff {
        double frequency; // Hz
        int64_t bitrate;  // bits per second
    };
    static constexpr std::array<EncoderCutoff, 4> encoderCutoffs{
        {{16000.0, 128000}, {18000.0, 192000}, {19000.0, 256000}, {20000.0, 320000}}};
    // Points a bit-rate label needs to itself.
    static constexpr double bitrateLabelSpacing = 13.0;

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
    // The encoder cut-offs inside the visible band of a plot `height` points high, from the top down; a label
    // closer than bitrateLabelSpacing to the one above is left out (its line stays).
    static std::vector<BitrateMark> bitrateMarks(const SpectrogramCoordinateMapper& mapper, double height);
    // The stretches that lie in the visible time span of a plot `width` points wide.
    static std::vector<SegmentMark> segmentMarks(const std::vector<SegmentEvidence>& segments,
                                                 const SpectrogramCoordinateMapper& mapper, double width);
    // "Mapa de tramos: 6 de 16 con pared" (stretches analysed and not); empty without stretches.
    static QString segmentMapName(const std::vector<SegmentEvidence>& segments);
};

} // namespace tonaro
