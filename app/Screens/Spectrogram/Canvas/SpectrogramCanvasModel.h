#pragma once

#include "Tonaro/Spectrogram/SpectrogramAxisLayout.h"
#include "Tonaro/Spectrogram/SpectrogramProbe.h"
#include "Tonaro/Spectrogram/SpectrogramViewModel.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace tonaro {

// What the spectrogram canvas draws around and on its picture, read from the view model: the coordinate
// mapper of the current view, the ticks and labels of both axes and the legend for the plot's size, the
// cutoff marker of the quality report, the bit-rate marks, the map of the report's stretches and the probe
// under the hover point with its readout texts. QML only
// places what this computes. Main thread only.
class SpectrogramCanvasModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tonaro::SpectrogramViewModel* viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    // The plot's size in points; the axes are as high and as wide as the plot.
    Q_PROPERTY(QSizeF plotSize READ plotSize WRITE setPlotSize NOTIFY plotSizeChanged)
    // The pointer in unit coordinates of the plot (origin at the bottom-left corner), while `hovering`.
    Q_PROPERTY(QPointF hoverPoint READ hoverPoint WRITE setHoverPoint NOTIFY hoverChanged)
    Q_PROPERTY(bool hovering READ hovering WRITE setHovering NOTIFY hoverChanged)

    // Each tick is {value, position, labelCentre, label}; see SpectrogramAxisLayout.
    Q_PROPERTY(QVariantList frequencyTicks READ frequencyTicks NOTIFY frequencyTicksChanged)
    Q_PROPERTY(QVariantList timeTicks READ timeTicks NOTIFY timeTicksChanged)
    Q_PROPERTY(QVariantList decibelTicks READ decibelTicks NOTIFY decibelTicksChanged)
    // "Escala de -120 dB a 0 dB".
    Q_PROPERTY(QString legendAccessibleName READ legendAccessibleName NOTIFY decibelRangeChanged)
    // The palette's raw value ("spectrum").
    Q_PROPERTY(QString palette READ palette NOTIFY paletteChanged)
    Q_PROPERTY(bool isAnalyzing READ isAnalyzing NOTIFY phaseChanged)

    // A report exists and the verdict panel is shown: the verdict card and the cutoff marker appear.
    Q_PROPERTY(bool showsQualityPanel READ showsQualityPanel NOTIFY qualityChanged)
    // The report's tone; neutral without a report.
    Q_PROPERTY(tonaro::VerdictTone::Tone qualityTone READ qualityTone NOTIFY qualityChanged)
    // The cutoff lies in the visible band (whether or not the panel is shown).
    Q_PROPERTY(bool hasCutoffMarker READ hasCutoffMarker NOTIFY cutoffMarkerChanged)
    Q_PROPERTY(double cutoffLineY READ cutoffLineY NOTIFY cutoffMarkerChanged)
    Q_PROPERTY(QPointF cutoffLabelCentre READ cutoffLabelCentre NOTIFY cutoffMarkerChanged)
    Q_PROPERTY(QString cutoffLabel READ cutoffLabel NOTIFY cutoffMarkerChanged)

    // The bit-rate marks, when the display asks for them: each {frequency, lineY, hasLabel, label}.
    Q_PROPERTY(bool showsBitrateMarks READ showsBitrateMarks NOTIFY bitrateMarksChanged)
    Q_PROPERTY(QVariantList bitrateMarks READ bitrateMarks NOTIFY bitrateMarksChanged)

    // The report's stretches under the plot, each {index, x, width, isAnalysed, hasWall, description};
    // empty without a report or for a file too short to be cut into stretches.
    Q_PROPERTY(QVariantList segmentMarks READ segmentMarks NOTIFY segmentMarksChanged)
    // "Mapa de tramos: 6 de 16 con pared"; empty without stretches.
    Q_PROPERTY(QString segmentMapName READ segmentMapName NOTIFY segmentMarksChanged)

    // Hovering over an analysed column of a stored spectrogram.
    Q_PROPERTY(bool hasProbe READ hasProbe NOTIFY probeChanged)
    Q_PROPERTY(QString readoutTime READ readoutTime NOTIFY probeChanged)
    Q_PROPERTY(QString readoutFrequency READ readoutFrequency NOTIFY probeChanged)
    Q_PROPERTY(QString readoutLevel READ readoutLevel NOTIFY probeChanged)

  public:
    explicit SpectrogramCanvasModel(QObject* parent = nullptr);

    SpectrogramViewModel* viewModel() const { return viewModel_; }
    void setViewModel(SpectrogramViewModel* viewModel);
    QSizeF plotSize() const { return plotSize_; }
    void setPlotSize(QSizeF size);
    QPointF hoverPoint() const { return hoverPoint_; }
    void setHoverPoint(QPointF point);
    bool hovering() const { return hovering_; }
    void setHovering(bool hovering);

    // The mapper of the current view (see SpectrogramAxisLayout::canvasMapper).
    const SpectrogramCoordinateMapper& mapper() const { return mapper_; }
    const std::vector<SpectrogramAxisLayout::Tick>& frequencyTickList() const { return frequencyTicks_; }
    const std::vector<SpectrogramAxisLayout::Tick>& timeTickList() const { return timeTicks_; }
    const std::vector<SpectrogramAxisLayout::Tick>& decibelTickList() const { return decibelTicks_; }
    const std::optional<SpectrogramProbe>& probe() const { return probe_; }

    QVariantList frequencyTicks() const { return variantList(frequencyTicks_); }
    QVariantList timeTicks() const { return variantList(timeTicks_); }
    QVariantList decibelTicks() const { return variantList(decibelTicks_); }
    QString legendAccessibleName() const;
    QString palette() const;
    bool isAnalyzing() const;
    bool showsQualityPanel() const;
    VerdictTone::Tone qualityTone() const;
    bool hasCutoffMarker() const { return cutoff_.has_value(); }
    double cutoffLineY() const { return cutoff_ ? cutoff_->lineY : 0.0; }
    QPointF cutoffLabelCentre() const { return cutoff_ ? cutoff_->labelCentre : QPointF(); }
    QString cutoffLabel() const { return cutoff_ ? cutoff_->label : QString(); }
    bool showsBitrateMarks() const;
    const std::vector<SpectrogramAxisLayout::BitrateMark>& bitrateMarkList() const { return bitrateMarks_; }
    QVariantList bitrateMarks() const;
    const std::vector<SpectrogramAxisLayout::SegmentMark>& segmentMarkList() const { return segmentMarks_; }
    QVariantList segmentMarks() const;
    QString segmentMapName() const;
    bool hasProbe() const { return probe_.has_value(); }
    QString readoutTime() const;
    QString readoutFrequency() const;
    QString readoutLevel() const;

  signals:
    void viewModelChanged();
    void plotSizeChanged();
    void hoverChanged();
    void frequencyTicksChanged();
    void timeTicksChanged();
    void decibelTicksChanged();
    void decibelRangeChanged();
    void paletteChanged();
    void phaseChanged();
    void qualityChanged();
    void cutoffMarkerChanged();
    void bitrateMarksChanged();
    void segmentMarksChanged();
    void probeChanged();

  private:
    static QVariantList variantList(const std::vector<SpectrogramAxisLayout::Tick>& ticks);

    // Recomputes the mapper and everything placed by it, announcing only what changed.
    void refreshGeometry();
    void refreshDecibelTicks();
    void refreshProbe();

    QPointer<SpectrogramViewModel> viewModel_;
    QList<QMetaObject::Connection> connections_;
    QSizeF plotSize_;
    QPointF hoverPoint_;
    bool hovering_ = false;

    SpectrogramCoordinateMapper mapper_;
    std::vector<SpectrogramAxisLayout::Tick> frequencyTicks_;
    std::vector<SpectrogramAxisLayout::Tick> timeTicks_;
    std::vector<SpectrogramAxisLayout::Tick> decibelTicks_;
    std::optional<SpectrogramAxisLayout::CutoffMarker> cutoff_;
    std::vector<SpectrogramAxisLayout::BitrateMark> bitrateMarks_;
    std::vector<SpectrogramAxisLayout::SegmentMark> segmentMarks_;
    std::optional<SpectrogramProbe> probe_;
};

} // namespace tonaro
