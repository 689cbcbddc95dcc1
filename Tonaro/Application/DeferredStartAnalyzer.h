#pragma once

#include "TonaroDomain/AudioAnalyzing.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace tonaro {

// Holds back the single-file analyses asked for before release(), so that a file named on the command line
// does not compete for the processor with the first frame of the main window; each waits on its own stream's
// thread and starts on the analyzer it wraps once released (or ends as cancelled if dropped first). From
// release() on, every request goes straight to the wrapped analyzer. Events, their order, errors and
// cancellation are those of the wrapped analyzer.
class DeferredStartAnalyzer final : public AudioAnalyzing {
  public:
    explicit DeferredStartAnalyzer(std::shared_ptr<AudioAnalyzing> analyzer);

    std::set<std::string> supportedFileExtensions() const override;
    EventStream<AnalysisEvent> analyze(const std::filesystem::path& file,
                                       const SpectrogramSettings& settings) const override;

    // Starts the held analyses; later ones start at once. Any thread; calling it again does nothing.
    void release();
    bool isReleased() const;

  private:
    struct Gate {
        mutable std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
    };

    std::shared_ptr<AudioAnalyzing> analyzer_;
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

} // namespace tonaro
