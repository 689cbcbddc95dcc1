/*
 * Keeps one request for a zoomed window at a time. schedule() either leaves the current detail
 * alone or builds a Run and starts the delay; runPending() hands that Run to the analyzer; drain()
 * then moves the arriving events into a store. The Run describes what was asked for, while store_
 * and range_ describe what is shown, so cancelling a run leaves the shown detail in place until
 * clear() or the next layout.
 */
#include "Tonaro/Spectrogram/DetailAnalysisScheduler.h"

#include <algorithm>

namespace tonaro {

DetailAnalysisScheduler::DetailAnalysisScheduler(std::shared_ptr<AudioAnalyzing> analyzer,
                                                 std::function<int64_t()> nextStoreNumber, Logger logger,
                                                 QObject* parent)
    : QObject(parent), analyzer_(std::move(analyzer)), nextStoreNumber_(std::move(nextStoreNumber)),
      logger_(std::move(logger)) {
    timer_.setSingleShot(true);
    timer_.setInterval(delay_);
    connect(&timer_, &QTimer::timeout, this, &DetailAnalysisScheduler::runPending);
}

void DetailAnalysisScheduler::setDelay(std::chrono::milliseconds delay) {
    delay_ = delay;
    timer_.setInterval(delay_);
}

void DetailAnalysisScheduler::schedule(const std::optional<Source>& source, double timeStart,
                                       double timeEnd) {
    const double span = timeEnd - timeStart;
    const bool eligible = source && source->duration > 0 && span < 0.5;
    if (eligible && range_) {
        // A detail over 0.30–0.50 still serves the window 0.35–0.45, being 0.2 wide against a
        // limit of 0.3. Zooming in to 0.38–0.42 lowers the limit to 0.12, so a new run is made.
        auto [a, b] = *range_;
        if (a <= timeStart && b >= timeEnd && b - a <= 3 * span) {
            // The detail on screen still serves. Its own run may go on filling it; any other run would only
            // replace it with an equivalent one.
            if (!run_ || !run_->store || run_->store != store_)
                cancelRun();
            return;
        }
    }
    cancelRun();
    if (!eligible) {
        if (span >= 0.5)
            clear();
        return;
    }
    auto run = std::make_unique<Run>();
    run->file = source->file;
    // The window 0.40–0.50 asks for 0.35–0.55, and 0.0–0.1 is cut to 0.0–0.15. At two windows wide
    // at most, the result leaves room to pan or zoom in a little before the limit of three is
    // passed.
    run->range = {std::max(0.0, timeStart - span / 2), std::min(1.0, timeEnd + span / 2)};
    run->settings = source->settings;
    run->settings.maximumColumnCount = detailColumnCount;
    run->settings.timeRange =
        TimeRange{run->range.first * source->duration, run->range.second * source->duration};
    run_ = std::move(run);
    timer_.start();
}

void DetailAnalysisScheduler::cancelRun() {
    timer_.stop();
    // Has to be asked before stop(). The Run is released last because drain() uses run_ without
    // checking it.
    if (delivery_.isRunning())
        logger_.debug("Detalle cancelado o fallido: %{public}s", {AnalysisCancelled().what()});
    delivery_.stop();
    run_.reset();
}

void DetailAnalysisScheduler::clear() {
    cancelRun();
    // Listeners are told only if there was a detail to drop, and they find store and range both
    // empty.
    if (store_ || range_) {
        store_.reset();
        range_.reset();
        emit changed();
    }
}

void DetailAnalysisScheduler::runPending() {
    timer_.stop();
    // The Run outlives its analysis, so the flag keeps a second call from starting it again.
    if (!run_ || run_->started)
        return;
    run_->started = true;
    delivery_.start(analyzer_->analyze(run_->file, run_->settings),
                    [this](int64_t generation) { drain(generation); });
}

void DetailAnalysisScheduler::drain(int64_t generation) {
    while (auto event = delivery_.tryNext(generation)) {
        if (auto* layout = std::get_if<SpectrogramLayout>(&*event)) {
            // schedule() recognises a shown detail that its own run is still filling by this
            // shared pointer being equal to store_.
            run_->store = std::make_shared<SpectrogramStore>(nextStoreNumber_(), *layout);
            store_ = run_->store;
            range_ = run_->range;
            ++revision_;
            emit changed();
        } else if (auto* chunk = std::get_if<SpectrogramChunk>(&*event)) {
            // Chunks ahead of the layout have no store to go into and are dropped.
            if (run_->store)
                run_->store->apply(*chunk);
            ++revision_;
            emit changed();
        }
    }
    // When the run is over its store stays as the detail on screen.
    if (const auto end = delivery_.takeEnd(generation)) {
        if (end->wasCancelled)
            logger_.debug("Detalle cancelado o fallido: %{public}s", {AnalysisCancelled().what()});
        else if (end->error)
            logger_.debug("Detalle cancelado o fallido: %{public}s", {end->error->message()});
    }
}

} // namespace tonaro
