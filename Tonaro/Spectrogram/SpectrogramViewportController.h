#pragma once

#include "Tonaro/Spectrogram/DetailAnalysisScheduler.h"
#include "TonaroDomain/SpectrogramViewport.h"

#include <QObject>
#include <functional>
#include <optional>

namespace tonaro {

// The visible part of the spectrogram: zoom and pan on either axis, and the finer detail analysis of a zoomed
// time span (DetailAnalysisScheduler). The analysis session tells it whether a picture exists and which file a
// detail may analyse. Main thread only.
class SpectrogramViewportController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isZoomed READ isZoomed NOTIFY viewportChanged)
    Q_PROPERTY(qint64 detailRevision READ detailRevision NOTIFY detailChanged)

  public:
    using DetailSource = std::function<std::optional<DetailAnalysisScheduler::Source>()>;

    // `hasPicture` says whether there is a picture to zoom; `detailSource` names the file a detail may
    // analyse (none while no finished analysis is on screen).
    SpectrogramViewportController(std::shared_ptr<AudioAnalyzing> analyzer, std::function<int64_t()> nextStoreNumber,
                                  std::function<bool()> hasPicture, DetailSource detailSource, Logger logger,
                                  QObject* parent = nullptr);

    const SpectrogramViewport& viewport() const { return viewport_; }
    bool isZoomed() const { return !viewport_.isFull(); }
    const std::shared_ptr<SpectrogramStore>& detailStore() const { return detail_.store(); }
    // The detail's time span as fractions of the duration.
    const std::optional<std::pair<double, double>>& detailRange() const { return detail_.range(); }
    int64_t detailRevision() const { return detail_.revision(); }
    // True while a detail run waits for its delay to pass.
    bool hasPendingDetail() const { return detail_.hasPending(); }
    DetailAnalysisScheduler& detailScheduler() { return detail_; }

    // Zooms one axis by `factor` (above 1 zooms in) around the screen point (x, y), fractions 0…1.
    Q_INVOKABLE void zoom(double factor, double x, double y, bool onFrequencyAxis);
    Q_INVOKABLE void pan(double dx, double dy);
    Q_INVOKABLE void resetZoom();
    // Takes the window as given: no clamping, no detail run.
    void setViewport(const SpectrogramViewport& viewport);
    Q_INVOKABLE void clearDetail();

  public slots:
    // Starts the waiting detail run now; what the delay timer does when it fires.
    void runPendingDetail();

  signals:
    void viewportChanged();
    void detailChanged();

  private:
    void scheduleDetail();

    std::function<bool()> hasPicture_;
    DetailSource detailSource_;
    SpectrogramViewport viewport_;
    DetailAnalysisScheduler detail_;
};

} // namespace tonaro
