#include "Tonaro/Application/DeferredStartAnalyzer.h"

#include <chrono>

namespace tonaro {

namespace {

// How often a held or forwarding stream looks whether its consumer gave it up.
constexpr std::chrono::milliseconds cancellationPoll{20};

// Passes the wrapped stream's events on until it ends, then ends the same way; a consumer that gives up
// cancels the wrapped stream too (destroying it cancels and waits for its work).
void forward(EventStream<AnalysisEvent>& stream, EventChannel<AnalysisEvent>& channel, std::mutex& mutex,
             std::condition_variable& arrived, bool& signalled) {
    for (;;) {
        channel.checkCancellation();
        while (std::optional<AnalysisEvent> event = stream.tryNext())
            channel.push(std::move(*event));
        if (stream.isEnded()) {
            if (const std::optional<TonaroError> error = stream.error())
                throw *error;
            if (stream.wasCancelled())
                throw AnalysisCancelled();
            return;
        }
        std::unique_lock lock(mutex);
        arrived.wait_for(lock, cancellationPoll, [&] { return signalled; });
        signalled = false;
    }
}

} // namespace

DeferredStartAnalyzer::DeferredStartAnalyzer(std::shared_ptr<AudioAnalyzing> analyzer)
    : analyzer_(std::move(analyzer)) {}

std::set<std::string> DeferredStartAnalyzer::supportedFileExtensions() const {
    return analyzer_->supportedFileExtensions();
}

EventStream<AnalysisEvent> DeferredStartAnalyzer::analyze(const std::filesystem::path& file,
                                                          const SpectrogramSettings& settings) const {
    if (isReleased())
        return analyzer_->analyze(file, settings);
    return EventStream<AnalysisEvent>::launch(
        [analyzer = analyzer_, gate = gate_, file, settings](EventChannel<AnalysisEvent>& channel) {
            {
                std::unique_lock lock(gate->mutex);
                while (!gate->open) {
                    channel.checkCancellation();
                    gate->opened.wait_for(lock, cancellationPoll);
                }
            }
            channel.checkCancellation();
            // Declared before the stream, whose notifier uses them until the stream is gone.
            std::mutex mutex;
            std::condition_variable arrived;
            bool signalled = false;
            EventStream<AnalysisEvent> stream = analyzer->analyze(file, settings);
            stream.setNotifier([&] {
                {
                    std::lock_guard lock(mutex);
                    signalled = true;
                }
                arrived.notify_one();
            });
            forward(stream, channel, mutex, arrived, signalled);
        });
}

void DeferredStartAnalyzer::release() {
    {
        std::lock_guard lock(gate_->mutex);
        gate_->open = true;
    }
    gate_->opened.notify_all();
}

bool DeferredStartAnalyzer::isReleased() const {
    std::lock_guard lock(gate_->mutex);
    return gate_->open;
}

} // namespace tonaro
