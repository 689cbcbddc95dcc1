#pragma once

#include "Tonaro/Comparison/ComparisonViewModel.h"
#include "Tonaro/Spectrogram/SpectrogramAxisLayout.h"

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

// What the comparison screen draws around its pictures: the ticks of the one time axis (B moved by its
// offset), of the one frequency axis and of the legend (levels, or differences around 0 dB), and the
// readout of all pictures under the pointer. QML only places what this computes. Main thread only.
class ComparisonCanvasModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tonaro::ComparisonViewModel* comparison READ comparison WRITE setComparison NOTIFY comparisonChanged)
    // One picture's size in points (stacked pictures are equal); the axes are as high and wide.
    Q_PROPERTY(QSizeF plotSize READ plotSize WRITE setPlotSize NOTIFY plotSizeChanged)
    // The pointer in unit coordinates of the picture it is over (origin at the bottom-left), while hovering.
    Q_PROPERTY(QPointF hoverPoint READ hoverPoint WRITE setHoverPoint NOTIFY hoverChanged)
    Q_PROPERTY(bool hovering READ hovering WRITE setHovering NOTIFY hoverChanged)

    Q_PROPERTY(QVariantList frequencyTicks READ frequencyTicks NOTIFY ticksChanged)
    Q_PROPERTY(QVariantList timeTicks READ timeTicks NOTIFY ticksChanged)
    Q_PROPERTY(QVariantList decibelTicks READ decibelTicks NOTIFY ticksChanged)
    // "Escala de -120 dB a 0 dB", or "Diferencia de -30 dB a 30 dB".
    Q_PROPERTY(QString legendAccessibleName READ legendAccessibleName NOTIFY ticksChanged)
    // The legend's palette: the display's raw value, or "difference".
    Q_PROPERTY(QString palette READ palette NOTIFY ticksChanged)

    // The readout under the pointer: time, frequency and each picture's level there.
    Q_PROPERTY(bool hasReadout READ hasReadout NOTIFY readoutChanged)
    Q_PROPERTY(QString readoutTime READ readoutTime NOTIFY readoutChanged)
    Q_PROPERTY(QString readoutFrequency READ readoutFrequency NOTIFY readoutChanged)
    // "A -40 dB · B -43 dB · A − B 3 dB"; a picture with nothing there is left out.
    Q_PROPERTY(QString readoutLevels READ readoutLevels NOTIFY readoutChanged)

  public:
    explicit ComparisonCanvasModel(QObject* parent = nullptr);

    ComparisonViewModel* comparison() const { return comparison_; }
    void setComparison(ComparisonViewModel* comparison);
    QSizeF plotSize() const { return plotSize_; }
    void setPlotSize(QSizeF size);
    QPointF hoverPoint() const { return hoverPoint_; }
    void setHoverPoint(QPointF point);
    bool hovering() const { return hovering_; }
    void setHovering(bool hovering);

    // The mapper of the shared axes: seconds from the axis's start, Hz up to the axis's top.
    const SpectrogramCoordinateMapper& mapper() const { return mapper_; }
    // The level of a pane's picture at a time (seconds from the axis's start) and frequency; nothing outside
    // the picture.
    std::optional<float> levelAt(ComparisonPane pane, double axisSeconds, double hertz) const;

    QVariantList frequencyTicks() const { return variantList(frequencyTicks_); }
    QVariantList timeTicks() const { return variantList(timeTicks_); }
    QVariantList decibelTicks() const { return variantList(decibelTicks_); }
    QString legendAccessibleName() const;
    QString palette() const;
    bool hasReadout() const { return readout_.has_value(); }
    QString readoutTime() const;
    QString readoutFrequency() const;
    QString readoutLevels() const;

  signals:
    void comparisonChanged();
    void plotSizeChanged();
    void hoverChanged();
    void ticksChanged();
    void readoutChanged();

  private:
    struct Readout {
        double seconds = 0.0;
        double hertz = 0.0;
        QString levels;
        friend bool operator==(const Readout&, const Readout&) = default;
    };

    static QVariantList variantList(const std::vector<SpectrogramAxisLayout::Tick>& ticks);
    bool showsDifference() const;
    DecibelRange legendRange() const;
    void refresh();
    void refreshReadout();

    QPointer<ComparisonViewModel> comparison_;
    QList<QMetaObject::Connection> connections_;
    QSizeF plotSize_;
    QPointF hoverPoint_;
    bool hovering_ = false;
    SpectrogramCoordinateMapper mapper_;
    std::vector<SpectrogramAxisLayout::Tick> frequencyTicks_;
    std::vector<SpectrogramAxisLayout::Tick> timeTicks_;
    std::vector<SpectrogramAxisLayout::Tick> decibelTicks_;
    std::optional<Readout> readout_;
};

} // namespace tonaro
