/*
 * Turns a comparison, the size of one picture and the pointer into what QML draws around the
 * pictures. Two steps share mapper_: refresh() rebuilds it together with the three tick lists, and
 * refreshReadout() reads it to say what lies under the pointer, so where both run, refresh() has
 * to come first. Changes of the comparison, its display settings or its viewport run both steps, a
 * new plot size runs the first and pointer changes run the second. The palette and the legend's
 * name are worked out when read and are announced by ticksChanged.
 */
#include "app/Screens/Spectrogram/ComparisonCanvasModel.h"

#include "Tonaro/Presentation/ValueFormatting.h"

#include <QStringList>
#include <QVariantMap>

#include <cmath>

namespace tonaro {

ComparisonCanvasModel::ComparisonCanvasModel(QObject* parent) : QObject(parent) {
    refresh();
}

void ComparisonCanvasModel::setComparison(ComparisonViewModel* comparison) {
    if (comparison == comparison_)
        return;
    // The old comparison may live on after the swap; without this its signals would go on
    // refreshing a canvas that shows another one.
    for (const QMetaObject::Connection& connection : std::as_const(connections_))
        disconnect(connection);
    connections_.clear();
    comparison_ = comparison;
    if (comparison) {
        using Display = SpectrogramDisplaySettings;
        auto changed = [this] {
            refresh();
            refreshReadout();
        };
        // A braced list needs elements of one type, so the signals are grouped by the class that
        // declares them and share a signature within each group.
        for (auto signal : {&ComparisonViewModel::resultChanged, &ComparisonViewModel::showsDifferenceChanged})
            connections_.append(connect(comparison, signal, this, changed));
        for (auto signal : {&Display::paletteChanged, &Display::decibelRangeChanged, &Display::frequencyScaleChanged})
            connections_.append(connect(&comparison->display(), signal, this, changed));
        connections_.append(connect(&comparison->viewportController(),
                                    &SpectrogramViewportController::viewportChanged, this, changed));
    }
    // Also runs when the comparison is set to null, which empties the mapper and takes the readout
    // away.
    refresh();
    refreshReadout();
    emit comparisonChanged();
}

void ComparisonCanvasModel::setPlotSize(QSizeF size) {
    if (size == plotSize_)
        return;
    plotSize_ = size;
    // The mapper takes nothing from the plot size and the pointer is in unit coordinates, so a
    // resize lays out the ticks anew but leaves the readout as it is.
    refresh();
    emit plotSizeChanged();
}

void ComparisonCanvasModel::setHoverPoint(QPointF point) {
    if (point == hoverPoint_)
        return;
    hoverPoint_ = point;
    refreshReadout();
    emit hoverChanged();
}

void ComparisonCanvasModel::setHovering(bool hovering) {
    if (hovering == hovering_)
        return;
    hovering_ = hovering;
    refreshReadout();
    emit hoverChanged();
}

bool ComparisonCanvasModel::showsDifference() const {
    return comparison_ && comparison_->showsDifference();
}

DecibelRange ComparisonCanvasModel::legendRange() const {
    // Differences use a fixed span, equal on both sides of 0 dB; the range chosen in the display
    // settings applies to levels only.
    if (showsDifference())
        return DecibelRange::unclamped(ComparisonViewModel::differenceSpan, -ComparisonViewModel::differenceSpan);
    return comparison_ ? comparison_->display().decibelRange() : DecibelRange();
}

QString ComparisonCanvasModel::legendAccessibleName() const {
    const DecibelRange range = legendRange();
    return (showsDifference() ? QStringLiteral("Diferencia de %1 a %2") : QStringLiteral("Escala de %1 a %2"))
        .arg(ValueFormatting::decibelLabel(range.lower), ValueFormatting::decibelLabel(range.upper));
}

QString ComparisonCanvasModel::palette() const {
    if (showsDifference())
        return QStringLiteral("difference");
    return QString::fromStdString(
        rawValue(comparison_ ? comparison_->display().palette() : SpectrogramPalette::spectrum));
}

// Moves the time from the shared axis to the pane's own start, then scales it to a column. With
// the axis starting at -2 s and the pane at 1.5 s, axis time 5 s is 5 - 2 - 1.5 = 1.5 s into the
// picture; in a picture of 10 s and 1000 columns that is column 150.
std::optional<float> ComparisonCanvasModel::levelAt(ComparisonPane pane, double axisSeconds, double hertz) const {
    if (!comparison_)
        return std::nullopt;
    // Holding the shared pointer keeps the spectrogram alive while the references below point into
    // it.
    const std::shared_ptr<SpectrogramStore> store = comparison_->store(pane);
    if (!store)
        return std::nullopt;
    const Spectrogram& spectrogram = store->spectrogram();
    const SpectrogramLayout& layout = spectrogram.layout;
    const ComparisonTimeline& timeline = comparison_->timeline();
    const auto [start, length] = timeline.seconds(pane);
    const double local = axisSeconds + timeline.axisStart() - start;
    // A pane without length has to be turned away here, before the division by length.
    if (!(length > 0.0) || local < 0.0 || local > length || hertz > layout.nyquistFrequency() ||
        layout.columnCount <= 0 || layout.binCount <= 0)
        return std::nullopt;
    // A time exactly at the end is still inside: with 1000 columns it gives 1000, which the
    // minimum brings back to the last column, 999.
    const auto column =
        std::min<int64_t>(layout.columnCount - 1, static_cast<int64_t>(local / length * double(layout.columnCount)));
    // A column not filled yet counts as nothing there, so the readout leaves the picture out
    // instead of showing a made-up level.
    if (column >= spectrogram.filledColumnCount)
        return std::nullopt;
    return spectrogram.value(column, layout.bin(hertz));
}

QString ComparisonCanvasModel::readoutTime() const {
    return readout_ ? ValueFormatting::timeLabel(readout_->seconds, true) : QString();
}

QString ComparisonCanvasModel::readoutFrequency() const {
    return readout_ ? ValueFormatting::frequencyLabel(readout_->hertz, true) : QString();
}

QString ComparisonCanvasModel::readoutLevels() const {
    return readout_ ? readout_->levels : QString();
}

// QML finds the fields by these string keys, so renaming one breaks its readers without a compile
// error.
QVariantList ComparisonCanvasModel::variantList(const std::vector<SpectrogramAxisLayout::Tick>& ticks) {
    QVariantList list;
    for (const SpectrogramAxisLayout::Tick& tick : ticks)
        list.append(QVariantMap{{QStringLiteral("value"), tick.value},
                                {QStringLiteral("position"), tick.position},
                                {QStringLiteral("labelCentre"), tick.labelCentre},
                                {QStringLiteral("label"), tick.label}});
    return list;
}

void ComparisonCanvasModel::refresh() {
    // Starting from an empty mapper keeps the axes of an earlier result from staying on when the
    // comparison or its result is gone.
    mapper_ = {};
    if (comparison_ && comparison_->hasResult()) {
        const ComparisonTimeline& timeline = comparison_->timeline();
        mapper_.viewport = comparison_->viewportController().viewport();
        mapper_.scale = comparison_->display().frequencyScale();
        mapper_.nyquist = timeline.axisNyquist(showsDifference());
        mapper_.duration = timeline.axisDuration();
    }
    frequencyTicks_ = SpectrogramAxisLayout::frequencyTicks(mapper_, plotSize_.height());
    timeTicks_ = SpectrogramAxisLayout::timeTicks(mapper_, plotSize_.width());
    // The legend depends on the range and the height, not on the mapper, so its ticks are laid out
    // even without a result.
    decibelTicks_ = SpectrogramAxisLayout::decibelTicks(legendRange(), plotSize_.height());
    emit ticksChanged();
}

void ComparisonCanvasModel::refreshReadout() {
    std::optional<Readout> readout;
    if (hovering_ && comparison_ && comparison_->hasResult()) {
        const double seconds = mapper_.time(hoverPoint_.x());
        const double hertz = mapper_.frequency(hoverPoint_.y());
        QStringList levels;
        const std::pair<ComparisonPane, QString> panes[] = {{ComparisonPane::first, QStringLiteral("A")},
                                                            {ComparisonPane::second, QStringLiteral("B")},
                                                            {ComparisonPane::difference, QStringLiteral("A − B")}};
        // A pane without a level adds no entry, and the separator goes only between entries: with
        // B alone at -43 dB the text is "B -43 dB".
        for (const auto& [pane, name] : panes)
            if (const std::optional<float> level = levelAt(pane, seconds, hertz))
                levels.append(name + QStringLiteral(" ") + ValueFormatting::decibelLabel(*level));
        if (std::isfinite(seconds) && std::isfinite(hertz))
            readout = Readout{seconds, hertz, levels.join(QStringLiteral(" · "))};
    }
    // Compared by value, so refreshes that end in the same readout, or again in none, do not make
    // QML evaluate its bindings anew.
    if (readout == readout_)
        return;
    readout_ = std::move(readout);
    emit readoutChanged();
}

} // namespace tonaro
