#pragma once

#include "Tonaro/Services/MainThreadEventDelivery.h"
#include "Tonaro/Spectrogram/SpectrogramStore.h"
#include "TonaroDomain/AudioAnalyzing.h"
#include "TonaroDomain/Logger.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tonaro {

// The finer "detail" analysis of a zoomed region. When the view shows less than half of the file, it waits a
// short delay and then analyses the visible time span plus half a view on either side with at most 2048
// columns. A detail store replaces the previous one only when its layout arrives, and stays after its run
// ends. Main thread only; engine events arrive by queued calls.
class DetailAnalysisScheduler : public QObject {
    Q_OBJECT

  public:
    // The file a detail may analyse; given only while a finished analysis of it is on screen.
    struct Source {
        std::filesystem::path file;
        double duration = 0.0;        // seconds
        SpectrogramSettings settings; // the overview's settings; the detail narrows them
    };

    static constexpr int64_t detailColumnCount = 2048;
    static constexpr std::chrono::milliseconds defaultDelay{250};

    // `nextStoreNumber` gives each new detail store its number (SpectrogramStore::generation), which must
    // differ from every number given before so that a texture can tell the store was replaced.
    DetailAnalysisScheduler(std::shared_ptr<AudioAnalyzing> analyzer,
                            std::function<int64_t()> nextStoreNumber, Logger logger,
                            QObject* parent = nullptr);

    const std::shared_ptr<SpectrogramStore>& store() const { return store_; }
    // The detail's time span as fractions of the duration.
    const std::optional<std::pair<double, double>>& range() const { return range_; }
    // Raised whenever the detail store gets new content.
    int64_t revision() const { return revision_; }
    // True while a detail run waits for its delay to pass.
    bool hasPending() const { return timer_.isActive(); }

    std::chrono::milliseconds delay() const { return delay_; }
    // How long a detail waits before its analysis starts; later requests use the new value.
    void setDelay(std::chrono::milliseconds delay);

    // Decides about a detail for the visible time window [timeStart, timeEnd] (fractions of the duration).
    // Below half the file: keeps a detail that covers the window and is at most three windows wide, else
    // starts the delay for a new one. Half the file or more: clears the detail. Without a source (or with a
    // zero duration) only cancels what waits or runs, and clears the detail at half the file or more.
    void schedule(const std::optional<Source>& source, double timeStart, double timeEnd);
    // Cancels what waits or runs and drops the detail; the revision is kept. A new overview run calls this;
    // nothing of the cancelled run arrives afterwards.
    void clear();
    // Starts the waiting detail now; what the delay timer does when it fires.
    void runPending();

  signals:
    // The store, the range or the revision changed.
    void changed();

  private:
    struct Run {
        std::filesystem::path file;
        SpectrogramSettings settings;
        std::pair<double, double> range;
        bool started = false;
        std::shared_ptr<SpectrogramStore> store; // the store this run created
    };

    void cancelRun();
    void drain(int64_t generation);

    std::shared_ptr<AudioAnalyzing> analyzer_;
    std::function<int64_t()> nextStoreNumber_;
    Logger logger_;

    std::shared_ptr<SpectrogramStore> store_;
    std::optional<std::pair<double, double>> range_;
    int64_t revision_ = 0;

    std::chrono::milliseconds delay_ = defaultDelay;
    QTimer timer_;
    std::unique_ptr<Run> run_;
    // Stops the run's worker when the scheduler goes.
    MainThreadEventDelivery<AnalysisEvent> delivery_;
};

} // namespace tonaro
