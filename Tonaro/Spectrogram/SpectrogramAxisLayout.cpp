#include "Tonaro/Spectrogram/SpectrogramAxisLayout.h"

#include "Tonaro/Presentation/ValueFormatting.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace tonaro {

namespace {

// Clamps into lower…upper; a canvas too small for both insets puts the label in its middle.
double keptInside(double value, double lower, double upper) {
    if (upper < lower)
        return (lower + upper) / 2.0;
    return std::clamp(value, lower, upper);
}

// At least two ticks, one per `spacing` points of `length`.
int tickCount(double length, double spacing) {
    const double count = std::isfinite(length) ? std::floor(length / spacing) : 0.0;
    return static_cast<int>(std::clamp(count, 2.0, 10000.0));
}

} // namespace

SpectrogramCoordinateMapper SpectrogramAxisLayout::canvasMapper(const SpectrogramViewport& viewport,
                                                                FrequencyScale scale,
                                                                const SpectrogramLayout* layout,
                                                                const std::optional<AudioFileInfo>& info) {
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
        values = ValueFormatting::linearTicks(tickCount(height, frequencyTickSpacing), low, high);
    }
    std::vector<Tick> ticks;
    for (double frequency : values) {
        const double y = (1.0 - mapper.yFraction(frequency)) * height;
        if (!(y >= -1.0 && y <= height + 1.0))
            continue;
        ticks.push_back({frequency, y, keptInside(y, verticalLabelInset, height - verticalLabelInset),
                         ValueFormatting::frequencyLabel(frequency, false)});
    }
    return ticks;
}

std::vector<SpectrogramAxisLayout::Tick>
SpectrogramAxisLayout::timeTicks(const SpectrogramCoordinateMapper& mapper, double width) {
    auto [start, end] = mapper.visibleTimeRange();
    const bool precise = (end - start) < 10.0;
    std::vector<Tick> ticks;
    for (double seconds : ValueFormatting::linearTicks(tickCount(width, timeTickSpacing), start, end)) {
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
    if (!(u >= 0.0 && u <= 1.0))
        return std::nullopt;
    const double y = (1.0 - u) * height;
    return CutoffMarker{y, QPointF(cutoffLabelX, std::max(12.0, y - 12.0)),
                        QCoreApplication::translate("SpectrogramAxisLayout", "Corte %1")
                            .arg(ValueFormatting::frequencyLabel(frequency, true))};
}

} // namespace tonaro
