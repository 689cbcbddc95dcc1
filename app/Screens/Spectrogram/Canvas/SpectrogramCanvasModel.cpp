/*
 * Turns the view model's state, the plot size and the pointer into placed marks and readouts for
 * QML. Setters and signal connections lead to three refreshes, for geometry, decibel ticks and
 * probe, whose results are cached and compared with the previous ones before a signal is emitted.
 * The probe is read through the mapper that refreshGeometry() rebuilds, so a change of the view
 * has to refresh the geometry first. Properties read straight from the view model, such as the
 * palette, have no cache, and their signals are passed on from it.
 */
#include "app/Screens/Spectrogram/Canvas/SpectrogramCanvasModel.h"

#include "Tonaro/Presentation/QualityVerdictPresenter.h"
#include "Tonaro/Presentation/ValueFormatting.h"

#include <QCoreApplication>
#include <QVariantMap>

namespace tonaro {

SpectrogramCanvasModel::SpectrogramCanvasModel(QObject* parent) : QObject(parent) {
    // Fills the mapper and the tick lists for the state without a view model and with an unset
    // plot size, so the getters have consistent values from the start.
    refreshGeometry();
    refreshDecibelTicks();
}

void SpectrogramCanvasModel::setViewModel(SpectrogramViewModel* viewModel) {
    if (viewModel == viewModel_)
        return;
    // The connections come from several senders (the view model, its viewport controller and its
    // display settings), so each handle is kept and cut one by one. Leaving one would let the
    // previous view model go on triggering refreshes here.
    for (const QMetaObject::Connection& connection : std::as_const(connections_))
        disconnect(connection);
    connections_.clear();
    viewModel_ = viewModel;
    if (viewModel) {
        using VM = SpectrogramViewModel;
        using Display = SpectrogramDisplaySettings;
        SpectrogramDisplaySettings* display = &viewModel->display();
        // When the view moves under a resting pointer, the same hover point falls on another time
        // and frequency. The probe is therefore read again, after the mapper has been rebuilt.
        auto geometryChanged = [this] {
            refreshGeometry();
            refreshProbe();
        };
        for (auto signal : {&VM::storeChanged, &VM::infoChanged})
            connections_.append(connect(viewModel, signal, this, geometryChanged));
        connections_.append(connect(&viewModel->viewportController(), &SpectrogramViewportController::viewportChanged,
                                    this, geometryChanged));
        connections_.append(connect(display, &Display::frequencyScaleChanged, this, geometryChanged));
        // New columns can put an analysed cell under a pointer that is standing still.
        connections_.append(
            connect(viewModel, &VM::revisionChanged, this, &SpectrogramCanvasModel::refreshProbe));
        // The decibel range affects only the legend, so the mapper stays as it is. The second
        // signal makes QML read legendAccessibleName again.
        connections_.append(connect(display, &Display::decibelRangeChanged, this, [this] {
            refreshDecibelTicks();
            emit decibelRangeChanged();
        }));
        connections_.append(
            connect(display, &Display::paletteChanged, this, &SpectrogramCanvasModel::paletteChanged));
        connections_.append(
            connect(viewModel, &VM::phaseChanged, this, &SpectrogramCanvasModel::phaseChanged));
        // The cutoff marker and the stretches are taken from the report, hence the geometry pass.
        // The mapper does not depend on the report, so the probe needs no refresh.
        auto verdictChanged = [this] {
            refreshGeometry();
            emit qualityChanged();
            // The map's name follows the report even where no stretch is in view.
            emit segmentMarksChanged();
        };
        connections_.append(connect(viewModel, &VM::qualityChanged, this, verdictChanged));
        connections_.append(connect(display, &Display::showsQualityPanelChanged, this, verdictChanged));
        connections_.append(connect(display, &Display::showsBitrateMarksChanged, this,
                                    &SpectrogramCanvasModel::bitrateMarksChanged));
    }
    // Runs for a null view model too, which clears the cutoff marker, the stretches and the probe
    // of the previous one.
    refreshGeometry();
    refreshDecibelTicks();
    refreshProbe();
    // The getters behind these signals read the view model directly and have no earlier value to
    // compare with, so the signals are sent in any case.
    emit viewModelChanged();
    emit decibelRangeChanged();
    emit paletteChanged();
    emit phaseChanged();
    emit qualityChanged();
    emit bitrateMarksChanged();
}

void SpectrogramCanvasModel::setPlotSize(QSizeF size) {
    if (size == plotSize_)
        return;
    plotSize_ = size;
    // The probe is left alone: the hover point is in unit coordinates and the mapper does not take
    // the plot size, so a resize does not change what lies under it.
    refreshGeometry();
    refreshDecibelTicks();
    emit plotSizeChanged();
}

void SpectrogramCanvasModel::setHoverPoint(QPointF point) {
    if (point == hoverPoint_)
        return;
    hoverPoint_ = point;
    // Comes before the signal, so that a handler of hoverChanged() already finds the probe for the
    // new point.
    refreshProbe();
    emit hoverChanged();
}

void SpectrogramCanvasModel::setHovering(bool hovering) {
    if (hovering == hovering_)
        return;
    hovering_ = hovering;
    refreshProbe();
    emit hoverChanged();
}

QString SpectrogramCanvasModel::legendAccessibleName() const {
    // Without a view model the default range is used, the same fallback as in
    // refreshDecibelTicks(), so the name and the ticks agree.
    const DecibelRange range = viewModel_ ? viewModel_->display().decibelRange() : DecibelRange();
    return QCoreApplication::translate("SpectrogramCanvasModel", "Escala de %1 a %2")
        .arg(ValueFormatting::decibelLabel(range.lower), ValueFormatting::decibelLabel(range.upper));
}

QString SpectrogramCanvasModel::palette() const {
    return QString::fromStdString(
        rawValue(viewModel_ ? viewModel_->display().palette() : SpectrogramPalette::spectrum));
}

bool SpectrogramCanvasModel::isAnalyzing() const {
    return viewModel_ && viewModel_->phase().kind == SpectrogramViewModel::PhaseKind::analyzing;
}

bool SpectrogramCanvasModel::showsQualityPanel() const {
    return viewModel_ && viewModel_->quality() && viewModel_->display().showsQualityPanel();
}

VerdictTone::Tone SpectrogramCanvasModel::qualityTone() const {
    if (!viewModel_ || !viewModel_->quality())
        return VerdictTone::Tone::Neutral;
    return QualityVerdictPresenter::tone(QualityVerdictPresenter{*viewModel_->quality()}.category());
}

bool SpectrogramCanvasModel::showsBitrateMarks() const {
    return viewModel_ && viewModel_->display().showsBitrateMarks();
}

QVariantList SpectrogramCanvasModel::bitrateMarks() const {
    QVariantList list;
    // QML reads these entries by their string keys, which the compiler does not check, so renaming
    // one means changing the QML as well.
    for (const SpectrogramAxisLayout::BitrateMark& mark : bitrateMarks_)
        list.append(QVariantMap{{QStringLiteral("frequency"), mark.frequency},
                                {QStringLiteral("lineY"), mark.lineY},
                                {QStringLiteral("hasLabel"), mark.hasLabel},
                                {QStringLiteral("label"), mark.label}});
    return list;
}

QVariantList SpectrogramCanvasModel::segmentMarks() const {
    QVariantList list;
    for (const SpectrogramAxisLayout::SegmentMark& mark : segmentMarks_)
        list.append(QVariantMap{{QStringLiteral("index"), mark.index},
                                {QStringLiteral("x"), mark.x},
                                {QStringLiteral("width"), mark.width},
                                {QStringLiteral("isAnalysed"), mark.isAnalysed},
                                {QStringLiteral("hasWall"), mark.hasWall},
                                {QStringLiteral("description"), mark.description}});
    return list;
}

QString SpectrogramCanvasModel::segmentMapName() const {
    if (!viewModel_ || !viewModel_->quality())
        return {};
    // Built from the report itself and not from segmentMarks_, which depends on the mapper and the
    // plot width.
    return SpectrogramAxisLayout::segmentMapName(viewModel_->quality()->segments);
}

QString SpectrogramCanvasModel::readoutTime() const {
    // The three readouts are empty strings without a probe; hasProbe tells QML whether there is
    // something to show.
    return probe_ ? ValueFormatting::timeLabel(probe_->time, true) : QString();
}

QString SpectrogramCanvasModel::readoutFrequency() const {
    return probe_ ? ValueFormatting::frequencyLabel(probe_->frequency, true) : QString();
}

QString SpectrogramCanvasModel::readoutLevel() const {
    return probe_ ? ValueFormatting::decibelLabel(probe_->decibels) : QString();
}

QVariantList SpectrogramCanvasModel::variantList(const std::vector<SpectrogramAxisLayout::Tick>& ticks) {
    QVariantList list;
    list.reserve(static_cast<qsizetype>(ticks.size()));
    for (const SpectrogramAxisLayout::Tick& tick : ticks)
        list.append(QVariantMap{{QStringLiteral("value"), tick.value},
                                {QStringLiteral("position"), tick.position},
                                {QStringLiteral("labelCentre"), tick.labelCentre},
                                {QStringLiteral("label"), tick.label}});
    return list;
}

void SpectrogramCanvasModel::refreshGeometry() {
    if (viewModel_) {
        // There may be a view model without a store. The layout is then passed as null, while the
        // file's info is handed over in both cases.
        const std::shared_ptr<SpectrogramStore>& store = viewModel_->store();
        mapper_ = SpectrogramAxisLayout::canvasMapper(viewModel_->viewportController().viewport(), viewModel_->display().frequencyScale(),
                                                      store ? &store->spectrogram().layout : nullptr,
                                                      viewModel_->info());
    } else {
        mapper_ = SpectrogramAxisLayout::canvasMapper({}, FrequencyScale::linear, nullptr, std::nullopt);
    }
    auto frequencyTicks = SpectrogramAxisLayout::frequencyTicks(mapper_, plotSize_.height());
    // QML treats a variant list as one value and rebuilds its delegates when the list is
    // announced, so an equal list is not announced. The same comparison guards each group below.
    if (frequencyTicks != frequencyTicks_) {
        frequencyTicks_ = std::move(frequencyTicks);
        emit frequencyTicksChanged();
    }
    auto timeTicks = SpectrogramAxisLayout::timeTicks(mapper_, plotSize_.width());
    if (timeTicks != timeTicks_) {
        timeTicks_ = std::move(timeTicks);
        emit timeTicksChanged();
    }
    // Starts out empty, so a report that has gone away differs from the cached marker, and the
    // marker is removed and announced.
    std::optional<SpectrogramAxisLayout::CutoffMarker> cutoff;
    if (viewModel_ && viewModel_->quality())
        cutoff = SpectrogramAxisLayout::cutoffMarker(viewModel_->quality()->cutoffFrequency, mapper_,
                                                     plotSize_.height());
    if (cutoff != cutoff_) {
        cutoff_ = std::move(cutoff);
        emit cutoffMarkerChanged();
    }
    // Computed whether or not the display shows the marks. Switching them on then needs only the
    // signal, not another geometry pass.
    auto bitrateMarks = SpectrogramAxisLayout::bitrateMarks(mapper_, plotSize_.height());
    if (bitrateMarks != bitrateMarks_) {
        bitrateMarks_ = std::move(bitrateMarks);
        emit bitrateMarksChanged();
    }
    // As with the cutoff, no report leaves this empty and clears the earlier stretches.
    std::vector<SpectrogramAxisLayout::SegmentMark> segmentMarks;
    if (viewModel_ && viewModel_->quality())
        segmentMarks =
            SpectrogramAxisLayout::segmentMarks(viewModel_->quality()->segments, mapper_, plotSize_.width());
    if (segmentMarks != segmentMarks_) {
        segmentMarks_ = std::move(segmentMarks);
        emit segmentMarksChanged();
    }
}

void SpectrogramCanvasModel::refreshDecibelTicks() {
    const DecibelRange range = viewModel_ ? viewModel_->display().decibelRange() : DecibelRange();
    // Depends on the range and the plot's height alone, which is why panning or a new frequency
    // scale does not call this.
    auto ticks = SpectrogramAxisLayout::decibelTicks(range, plotSize_.height());
    if (ticks != decibelTicks_) {
        decibelTicks_ = std::move(ticks);
        emit decibelTicksChanged();
    }
}

void SpectrogramCanvasModel::refreshProbe() {
    // Stays empty when the pointer has left the plot or there is no stored spectrogram, so the old
    // readout is cleared. The store check also protects the dereference below.
    std::optional<SpectrogramProbe> probe;
    if (hovering_ && viewModel_ && viewModel_->store())
        probe = SpectrogramProbe::at(hoverPoint_.x(), hoverPoint_.y(), mapper_,
                                     viewModel_->store()->spectrogram());
    if (probe != probe_) {
        probe_ = probe;
        emit probeChanged();
    }
}

} // namespace tonaro
