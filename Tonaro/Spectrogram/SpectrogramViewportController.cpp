/*
 * Turns zoom and pan gestures into a new viewport_, then asks the scheduler for a finer analysis
 * of the visible time span. Two callbacks tell it at each gesture whether a picture exists and
 * which file may be analysed. Setting the viewport never touches the detail, so code that moves
 * the window without a gesture, as resetZoom() does, clears the detail itself.
 */
#include "Tonaro/Spectrogram/SpectrogramViewportController.h"

#include <algorithm>
#include <cmath>

namespace tonaro {

SpectrogramViewportController::SpectrogramViewportController(std::shared_ptr<AudioAnalyzing> analyzer,
                                                             std::function<int64_t()> nextStoreNumber,
                                                             std::function<bool()> hasPicture,
                                                             DetailSource detailSource, Logger logger,
                                                             QObject* parent)
    : QObject(parent), hasPicture_(std::move(hasPicture)), detailSource_(std::move(detailSource)),
      detail_(std::move(analyzer), std::move(nextStoreNumber), std::move(logger)) {
    connect(&detail_, &DetailAnalysisScheduler::changed, this, &SpectrogramViewportController::detailChanged);
}

void SpectrogramViewportController::zoom(double factor, double x, double y, bool onFrequencyAxis) {
    if (!hasPicture_() || !std::isfinite(factor) || !(factor > 0.0))
        return;
    // A coordinate that is not finite falls back to the middle, 0.5; others are clamped, so 1.2
    // becomes 1.0.
    if (onFrequencyAxis)
        setViewport(viewport_.zoomingFrequency(factor, std::isfinite(y) ? std::clamp(y, 0.0, 1.0) : 0.5));
    else
        setViewport(viewport_.zoomingTime(factor, std::isfinite(x) ? std::clamp(x, 0.0, 1.0) : 0.5));
    scheduleDetail();
}

void SpectrogramViewportController::pan(double dx, double dy) {
    if (!hasPicture_() || (viewport_.isFull() && dx == 0.0 && dy == 0.0))
        return;
    setViewport(viewport_.panning(dx, dy));
    scheduleDetail();
}

void SpectrogramViewportController::resetZoom() {
    setViewport(SpectrogramViewport::full());
    clearDetail();
}

void SpectrogramViewportController::setViewport(const SpectrogramViewport& viewport) {
    if (viewport == viewport_)
        return;
    viewport_ = viewport;
    emit viewportChanged();
}

void SpectrogramViewportController::clearDetail() {
    detail_.clear();
}

void SpectrogramViewportController::runPendingDetail() {
    detail_.runPending();
}

void SpectrogramViewportController::scheduleDetail() {
    // Only the time bounds count: a frequency zoom passes the same span again. The source is empty
    // until the analysis is ready.
    detail_.schedule(detailSource_(), viewport_.timeStart, viewport_.timeEnd);
}

} // namespace tonaro
