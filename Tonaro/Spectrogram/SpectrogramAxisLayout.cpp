/*
 * Computes where ticks, markers and labels go on the spectrogram canvas, without drawing anything.
 * Callers first build a mapper with canvasMapper(), and the frequency, time, cutoff, bit-rate and
 * segment functions place their values through it; the decibel axis needs only its range. Vertical
 * positions count down from the top edge, so fractions measured from the bottom are flipped. No
 * state is kept between calls.
 */
#include "Tonaro/Spectrogram/SpectrogramAxisLayout.h"

#include "Tonaro/Presentation/ValueFormatting.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace tonaro {

namespace {

// Clamps into lower…upper; a canvas too small for both insets puts the label in its middle.
double keptInside(double value, double lower, double upper) {
    // std::clamp is undefined when the upper bound is below the lower, so this case has to leave
    // first. Bounds of 8 and 2 give 5.
    if (upper < lower)
        return (lower + upper) / 2.0;
    return std::clamp(value, lower, upper);
}

// At least two ticks, one per `spacing` points of `length`.
int tickCount(double length, double spacing) {
    // A length of 500 at a spacing of 60 gives 8 ticks, and a length of 50 gives 0, raised to 2. A
    // length that is not finite also ends at 2, and the upper limit keeps the cast within int.
    const double count = std::isfinite(length) ? std::floor(length / spacing) : 0.0;
    return static_cast<int>(std::clamp(count, 2.0, 10000.0));
}

} // namespace

SpectrogramCoordinateMapper SpectrogramAxisLayout::canvasMapper(const SpectrogramViewport& viewport,
                                                                FrequencyScale scale,
                                                                const SpectrogramLayout* layout,
                                                                const std::optional<AudioFileInfo>& info) {
    // These values hold until a layout or file information is there. A layout wins over the
    // information, so the axes match the picture that was analysed.
    SpectrogramCoordinateMapper mapper{viewport, scale, 22050.0, 0.0};
    if (layout) {
        mapper.nyquist = layout->nyquistFrequency();
        mapper.duration = layout->duration;
    } else if (info) {
        mapper.nyquist = info->nyquistFrequency();
        mapper.duration = info->duration();
    }
    return mapper;
}

std::vector<SpectrogramAxisLayout::Tick>
SpectrogramAxisLayout::frequencyTicks(const SpectrogramCoordinateMapper& mapper, double height) {
    auto [low, high] = mapper.visibleFrequencyRange();
    std::vector<double> values;
    if (mapper.scale == FrequencyScale::logarithmic) {
        // The edges come back through exp and log: widen them by a part in 10^9 so that a tick lying exactly
        // on an edge (20 Hz at the bottom of the whole picture) is kept.
        values = ValueFormatting::logarithmicTicks(low * (1.0 - 1e-9), high * (1.0 + 1e-9));
    } else {
        // Only the linear scale adapts its number of ticks to the height.
        values = ValueFormatting::linearTicks(tickCount(height, frequencyTickSpacing), low, high);
    }
    std::vector<Tick> ticks;
    for (double frequency : values) {
        const double y = (1.0 - mapper.yFraction(frequency)) * height;
        // The test is written as a negation so that NaN is dropped too. The one point of slack
        // keeps edge ticks that rounding pushed slightly outside.
        if (!(y >= -1.0 && y <= height + 1.0))
            continue;
        // The tick keeps its true y; only the label is moved inward, so near an edge the two
        // differ.
        ticks.push_back({frequency, y, keptInside(y, verticalLabelInset, height - verticalLabelInset),
                         ValueFormatting::frequencyLabel(frequency, false)});
    }
    return ticks;
}

std::vector<SpectrogramAxisLayout::Tick>
SpectrogramAxisLayout::timeTicks(const SpectrogramCoordinateMapper& mapper, double width) {
    auto [start, end] = mapper.visibleTimeRange();
    // Decided once from the visible span, so the labels along the axis share one format.
    const bool precise = (end - start) < 10.0;
    std::vector<Tick> ticks;
    for (double seconds : ValueFormatting::linearTicks(tickCount(width, timeTickSpacing), start, end)) {
        // Without a duration there is no scale to place ticks on, so they are put at the left
        // edge.
        const double x = mapper.duration > 0.0 ? mapper.xFraction(seconds) * width : 0.0;
        if (!(x >= -1.0 && x <= width + 1.0))
            continue;
        ticks.push_back({seconds, x, keptInside(x, horizontalLabelInset, width - horizontalLabelInset),
                         ValueFormatting::timeLabel(seconds, precise)});
    }
    return ticks;
}

std::vector<SpectrogramAxisLayout::Tick> SpectrogramAxisLayout::decibelTicks(const DecibelRange& range,
                                                                             double height) {
    const double upper = range.upper, lower = range.lower;
    std::vector<Tick> ticks;
    for (double level : ValueFormatting::linearTicks(tickCount(height, decibelTickSpacing), lower, upper)) {
        // The loudest level is at the top: in a range from −120 to 0 dB, −30 dB lies at a quarter
        // of the height. The two ends must differ, since their distance is the divisor.
        const double y = (upper - level) / (upper - lower) * height;
        ticks.push_back({level, y, keptInside(y, verticalLabelInset, height - verticalLabelInset),
                         ValueFormatting::decibelLabel(static_cast<float>(level))});
    }
    return ticks;
}

std::optional<SpectrogramAxisLayout::CutoffMarker>
SpectrogramAxisLayout::cutoffMarker(double frequency, const SpectrogramCoordinateMapper& mapper,
                                    double height) {
    const double u = mapper.yFraction(frequency);
    // A cutoff outside the visible frequencies has no marker; NaN fails the test as well.
    if (!(u >= 0.0 && u <= 1.0))
        return std::nullopt;
    const double y = (1.0 - u) * height;
    // The label goes 12 points above the line, but its y is never less than 12: a line at 100 puts
    // it at 88, a line at 5 puts it at 12.
    return CutoffMarker{y, QPointF(cutoffLabelX, std::max(12.0, y - 12.0)),
                        QCoreApplication::translate("SpectrogramAxisLayout", "Corte %1")
                            .arg(ValueFormatting::frequencyLabel(frequency, true))};
}

std::vector<SpectrogramAxisLayout::BitrateMark>
SpectrogramAxisLayout::bitrateMarks(const SpectrogramCoordinateMapper& mapper, double height) {
    std::vector<BitrateMark> marks;
    std::optional<double> lastLabelY;
    // From the highest frequency down, so that the labels are placed top to bottom.
    for (auto cutoff = encoderCutoffs.rbegin(); cutoff != encoderCutoffs.rend(); ++cutoff) {
        const double u = mapper.yFraction(cutoff->frequency);
        if (!(u >= 0.0 && u <= 1.0))
            continue;
        const double y = (1.0 - u) * height;
        // The distance is measured from the last mark that got a label, not from the last mark. If
        // the spacing were 14, marks at 10, 18 and 26 would give label, none, label. This relies
        // on y growing through the loop; in the opposite order the difference would be negative
        // and later labels would be lost.
        const bool hasLabel = !lastLabelY || y - *lastLabelY >= bitrateLabelSpacing;
        if (hasLabel)
            lastLabelY = y;
        // Marks too close for a label are still returned, so their lines can be drawn.
        marks.push_back({cutoff->frequency, y, hasLabel,
                         ValueFormatting::kbpsLabel(cutoff->bitrate).value_or(QString())});
    }
    return marks;
}

std::vector<SpectrogramAxisLayout::SegmentMark>
SpectrogramAxisLayout::segmentMarks(const std::vector<SegmentEvidence>& segments,
                                    const SpectrogramCoordinateMapper& mapper, double width) {
    std::vector<SegmentMark> marks;
    if (!(mapper.duration > 0.0) || !(width > 0.0))
        return marks;
    const auto count = static_cast<qint64>(segments.size());
    for (qint64 index = 0; index < count; ++index) {
        const SegmentEvidence& segment = segments[static_cast<size_t>(index)];
        // Both ends are cut to the canvas: on a width of 800, a segment from −50 to 120 becomes 0
        // to 120. One that lies wholly to the left, from −200 to −50, becomes 0 to −50 and is
        // skipped by the test below.
        const double left = std::max(0.0, mapper.xFraction(segment.startTime) * width);
        const double right = std::min(width, mapper.xFraction(segment.endTime) * width);
        if (!(right > left))
            continue;
        // Depends on the segment's own length, not on the zoom, so its description reads the same
        // at every zoom level.
        const bool precise = segment.endTime - segment.startTime < 10.0;
        const QString span = ValueFormatting::timeLabel(segment.startTime, precise) + QStringLiteral("–") +
                             ValueFormatting::timeLabel(segment.endTime, precise);
        QString finding;
        // The order matters: a wall is reported first, and only a segment without one is split
        // into analysed and not analysed.
        if (segment.wallFrequency)
            finding = QCoreApplication::translate("SpectrogramAxisLayout", "pared en %1")
                          .arg(ValueFormatting::frequencyLabel(*segment.wallFrequency, true));
        else if (segment.isAnalysed)
            finding = QCoreApplication::translate("SpectrogramAxisLayout", "sin pared");
        else
            finding = QCoreApplication::translate("SpectrogramAxisLayout", "casi en silencio, sin analizar");
        // The index counts all segments, including skipped ones, so a segment keeps its number
        // while the view pans. Span and finding go in through one arg() call, so a percent sign
        // followed by a digit in the first could not be taken for a placeholder.
        marks.push_back({static_cast<int>(index), left, right - left, segment.isAnalysed, segment.hasWall(),
                         QCoreApplication::translate("SpectrogramAxisLayout", "Tramo %1 de %2, %3: %4")
                             .arg(index + 1)
                             .arg(count)
                             .arg(span, finding)});
    }
    return marks;
}

QString SpectrogramAxisLayout::segmentMapName(const std::vector<SegmentEvidence>& segments) {
    if (segments.empty())
        return {};
    // Counts over the whole file, whatever part of it is visible.
    const auto walls = std::count_if(segments.begin(), segments.end(),
                                     [](const SegmentEvidence& segment) { return segment.hasWall(); });
    return QCoreApplication::translate("SpectrogramAxisLayout", "Mapa de tramos: %1 de %2 con pared")
        .arg(static_cast<qint64>(walls))
        .arg(static_cast<qint64>(segments.size()));
}

} // namespace tonaro
