#include "TonaroEngine/SegmentedAnalysis.h"

#include "TonaroDSP/BitDepthAnalyzer.h"
#include "TonaroDSP/ChannelMixer.h"
#include "TonaroDomain/EventStream.h"
#include "TonaroDomain/TonaroError.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <span>
#include <stop_token>
#include <thread>

namespace tonaro {

namespace {

// Where one segment lies in the run.
struct SegmentBounds {
    int64_t firstColumn = 0;
    int64_t endColumn = 0;
    int64_t startFrame = 0; // first frame of its first window
    int64_t ownEnd = 0; // the next segment's start: frames from here on are scanned for bit depth elsewhere
    bool isLast = false;
};

// What one segment found besides its chunks.
struct SegmentOutcome {
    // The stream ended before the segment had all its windows: the run ends here, as a single pass would.
    bool endedEarly = false;
    BitDepthAnalyzer own; // frames startFrame…ownEnd−1
    BitDepthAnalyzer
        beyond; // frames read past ownEnd for the last windows; counted only if the run ends here
};

// Raised inside a worker when the run no longer needs it.
struct SegmentStopped {};

// Decodes one segment block by block, on the grid of blocks a single pass reads from span.firstFrame, so that
// the decoder is asked for the same frames as in that pass. `afterBlock` may throw to stop.
SegmentOutcome analyseSegment(AudioDecoding& decoder, bool seekFirst, const SegmentBounds& bounds,
                              SpectrogramBuilder& builder, const SegmentedAnalysis::Span& span,
                              int64_t blockFrames, const ChannelSelection& channel, bool scanBitDepth,
                              const std::function<void(std::vector<SpectrogramChunk>)>& deliver,
                              std::atomic<int64_t>& ownFramesDone, const std::function<void()>& afterBlock) {
    SegmentOutcome outcome;
    const int64_t offset = bounds.startFrame - span.firstFrame;
    int64_t position = span.firstFrame + offset / blockFrames * blockFrames;
    if (seekFirst)
        decoder.seek(position);

    PCMBuffer buffer(decoder.info().channelCount, blockFrames);
    std::vector<float> mono(static_cast<size_t>(blockFrames), 0.0f);
    while (!builder.isComplete()) {
        const int64_t remaining = span.lastFrame - position;
        if (remaining < 1)
            break;
        const int64_t wanted = std::min(remaining, blockFrames);
        const int64_t n = std::min(decoder.read(buffer, wanted), wanted);
        if (n < 1)
            break;
        buffer.frameLength = n;
        const int64_t skip = std::clamp<int64_t>(bounds.startFrame - position, 0, n);
        const int64_t ownCount = std::clamp<int64_t>(bounds.ownEnd - (position + skip), 0, n - skip);
        if (scanBitDepth) {
            outcome.own.process(buffer, skip, ownCount);
            outcome.beyond.process(buffer, skip + ownCount, n - skip - ownCount);
        }
        ownFramesDone.fetch_add(ownCount, std::memory_order_relaxed);
        if (skip < n) {
            ChannelMixer::mix(buffer, channel, mono);
            deliver(
                builder.append(std::span<const float>(mono.data() + skip, static_cast<size_t>(n - skip))));
        }
        position += n;
        afterBlock();
    }
    if (!builder.isComplete()) {
        outcome.endedEarly = !bounds.isLast;
        deliver(builder.finish());
    }
    return outcome;
}

// A later segment's chunks and end, handed from its worker to the calling thread under the run's mutex.
struct SegmentState {
    std::vector<SpectrogramChunk> ready;
    bool done = false;
    std::exception_ptr error;
    std::optional<SegmentOutcome> outcome;
    std::atomic<int64_t> ownFramesDone{0};
    int64_t writtenEnd = 0; // columns up to here were written straight into the spectrogram
};

// Asks every worker to stop before any is joined, so that they wind down together.
class StopAll {
  public:
    explicit StopAll(std::vector<std::jthread>& workers) : workers_(workers) {}
    ~StopAll() {
        for (auto& worker : workers_)
            worker.request_stop();
    }
    StopAll(const StopAll&) = delete;
    StopAll& operator=(const StopAll&) = delete;

  private:
    std::vector<std::jthread>& workers_;
};

} // namespace

SegmentedAnalysis::SegmentedAnalysis(const DecoderRegistry& registry, std::filesystem::path file,
                                     SpectrogramSettings settings, Span span, int64_t blockFrames,
                                     int64_t chunkColumnCount)
    : registry_(registry), file_(std::move(file)), settings_(std::move(settings)), span_(span),
      blockFrames_(std::max<int64_t>(1, blockFrames)),
      chunkColumnCount_(std::max<int64_t>(1, chunkColumnCount)) {}

int64_t SegmentedAnalysis::availableProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return std::max<int64_t>(1, std::thread::hardware_concurrency());
}

std::unique_ptr<SpectrogramBuilder> SegmentedAnalysis::makeBuilder(double sampleRate) const {
    auto builder = SpectrogramBuilder::make(settings_, span_.framesToAnalyse, chunkColumnCount_, sampleRate);
    if (!builder)
        throw TonaroError::analysisFailed("Parámetros de FFT inválidos");
    return builder;
}

std::vector<int64_t> SegmentedAnalysis::plan(int64_t segmentCount, double sampleRate,
                                             int64_t minimumFrames) const {
    const auto builder =
        SpectrogramBuilder::make(settings_, span_.framesToAnalyse, chunkColumnCount_, sampleRate);
    if (!builder)
        return {0, 1};
    const int64_t columns = builder->layout().columnCount;
    const int64_t chunk = builder->chunkColumnCount();
    const int64_t hop = builder->hopSize();
    minimumFrames = std::max<int64_t>(1, minimumFrames);
    // Only columns that start a chunk can start a segment, so the chunks stay those of a single pass.
    const int64_t count =
        std::min({segmentCount, span_.framesToAnalyse / minimumFrames, (columns + chunk - 1) / chunk});
    if (count < 2)
        return {0, columns};
    auto startFrame = [&](int64_t column) { return builder->firstWindowOfColumn(column) * hop; };
    std::vector<int64_t> cuts{0};
    for (int64_t k = 1; k < count; ++k) {
        const auto ideal = static_cast<double>(k) * static_cast<double>(columns) / static_cast<double>(count);
        const int64_t column = std::llround(ideal / static_cast<double>(chunk)) * chunk;
        if (column > cuts.back() && column < columns &&
            startFrame(column) - startFrame(cuts.back()) >= minimumFrames)
            cuts.push_back(column);
    }
    // The last segment runs to the end of the span; fold it into the one before when it is too short.
    while (cuts.size() > 1 && span_.framesToAnalyse - startFrame(cuts.back()) < minimumFrames)
        cuts.pop_back();
    cuts.push_back(columns);
    return cuts;
}

bool SegmentedAnalysis::worthSplitting(const AudioDecoding& decoder) const {
    if (!decoder.seeksSampleExactly() || decoder.info().frameCount < 1)
        return false;
    const int64_t processors = availableProcessorCount();
    return processors >= 2 && plan(processors, decoder.info().sampleRate).size() > 2;
}

std::optional<int64_t> SegmentedAnalysis::run(std::shared_ptr<AudioDecoding> decoder,
                                              const std::vector<int64_t>& cuts, bool scanBitDepth,
                                              Spectrogram& spectrogram,
                                              const std::function<void(AnalysisEvent)>& emit,
                                              const std::function<bool()>& isCancelled) const {
    const AudioFileInfo info = decoder->info();
    const std::unique_ptr<SpectrogramBuilder> firstBuilder = makeBuilder(info.sampleRate);
    const int64_t columns = firstBuilder->layout().columnCount;
    const int64_t hop = firstBuilder->hopSize();
    const ChannelSelection channel = settings_.channel.resolved(info.channelCount);

    std::vector<SegmentBounds> bounds;
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
        SegmentBounds segment;
        segment.firstColumn = cuts[k];
        segment.endColumn = cuts[k + 1];
        segment.startFrame = span_.firstFrame + firstBuilder->firstWindowOfColumn(cuts[k]) * hop;
        bounds.push_back(segment);
    }
    if (bounds.empty() || cuts.front() != 0 || cuts.back() != columns ||
        !(spectrogram.layout == firstBuilder->layout()))
        throw TonaroError::analysisFailed("División del análisis no válida");
    for (size_t k = 0; k < bounds.size(); ++k) {
        if (bounds[k].endColumn <= bounds[k].firstColumn)
            throw TonaroError::analysisFailed("División del análisis no válida");
        bounds[k].isLast = k + 1 == bounds.size();
        bounds[k].ownEnd = bounds[k].isLast ? span_.lastFrame : bounds[k + 1].startFrame;
    }

    BitDepthAnalyzer bitDepth;
    auto send = [&](AnalysisEvent event) {
        if (emit)
            emit(std::move(event));
    };
    auto checkCancellation = [&] {
        if (isCancelled && isCancelled())
            throw AnalysisCancelled();
    };

    // Declared before the workers, so that leaving early stops and joins them before these go away.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<SegmentState> states(bounds.size());
    std::atomic<int64_t> firstFramesDone{0};

    // Without a listener, workers write their columns straight into the spectrogram instead of holding them.
    const bool holdChunks = static_cast<bool>(emit);
    const auto bins = static_cast<ptrdiff_t>(spectrogram.layout.binCount);

    double lastProgress = 0.0;
    auto sendProgress = [&] {
        if (span_.framesToAnalyse <= 0)
            return;
        int64_t done = firstFramesDone.load(std::memory_order_relaxed);
        for (size_t k = 1; k < states.size(); ++k)
            done += states[k].ownFramesDone.load(std::memory_order_relaxed);
        lastProgress = std::max(lastProgress, std::min(1.0, static_cast<double>(done) /
                                                                static_cast<double>(span_.framesToAnalyse)));
        send(AnalysisProgress{lastProgress});
    };

    auto work = [&](std::stop_token stop, size_t k) {
        SegmentState& state = states[k];
        try {
            if (stop.stop_requested())
                throw SegmentStopped();
            const std::shared_ptr<AudioDecoding> own = registry_.makeDecoder(file_, settings_.streamIndex);
            const AudioFileInfo& ownInfo = own->info();
            if (ownInfo.channelCount != info.channelCount || ownInfo.sampleRate != info.sampleRate ||
                ownInfo.frameCount != info.frameCount || !own->seeksSampleExactly())
                throw TonaroError::decodingFailed("El archivo cambió durante el análisis");
            const std::unique_ptr<SpectrogramBuilder> builder = makeBuilder(info.sampleRate);
            builder->restrictToColumns(bounds[k].firstColumn, bounds[k].endColumn);
            SegmentOutcome outcome = analyseSegment(
                *own, true, bounds[k], *builder, span_, blockFrames_, channel, scanBitDepth,
                [&](std::vector<SpectrogramChunk> chunks) {
                    bool handedOver = false;
                    for (auto& chunk : chunks) {
                        const int64_t end = chunk.startColumn + chunk.columnCount;
                        if (!holdChunks && end <= bounds[k].endColumn) {
                            // Nobody needs the chunk itself: its own columns go straight into place, which no
                            // other thread writes.
                            std::copy(chunk.values.begin(), chunk.values.end(),
                                      spectrogram.values.begin() + chunk.startColumn * bins);
                            state.writtenEnd = std::max(state.writtenEnd, end);
                            continue;
                        }
                        std::lock_guard lock(mutex);
                        state.ready.push_back(std::move(chunk));
                        handedOver = true;
                    }
                    if (handedOver)
                        changed.notify_all();
                },
                state.ownFramesDone,
                [&] {
                    if (stop.stop_requested())
                        throw SegmentStopped();
                });
            std::lock_guard lock(mutex);
            state.outcome = std::move(outcome);
            state.done = true;
        } catch (const SegmentStopped&) {
            std::lock_guard lock(mutex);
            state.done = true;
        } catch (...) {
            std::lock_guard lock(mutex);
            state.error = std::current_exception();
            state.done = true;
        }
        changed.notify_all();
    };

    std::vector<std::jthread> workers;
    workers.reserve(bounds.size());
    const StopAll stopAll(workers);
    auto stopWorkers = [&] {
        for (auto& worker : workers)
            worker.request_stop();
        for (auto& worker : workers)
            if (worker.joinable())
                worker.join();
    };
    // Columns beyond the segment being released come only from a stream that ended early: they are the
    // padding of a single pass and overwrite what later workers wrote there, once those have stopped.
    int64_t releasedEnd = bounds[0].endColumn;
    auto deliver = [&](std::vector<SpectrogramChunk> chunks) {
        for (SpectrogramChunk& chunk : chunks) {
            if (chunk.startColumn + chunk.columnCount > releasedEnd)
                stopWorkers();
            spectrogram.apply(chunk);
            send(std::move(chunk));
        }
    };
    checkCancellation();
    for (size_t k = 1; k < bounds.size(); ++k)
        workers.emplace_back(work, k);

    // The first segment on this thread, streamed as it goes.
    firstBuilder->restrictToColumns(bounds[0].firstColumn, bounds[0].endColumn);
    SegmentOutcome first = analyseSegment(*decoder, false, bounds[0], *firstBuilder, span_, blockFrames_,
                                          channel, scanBitDepth, deliver, firstFramesDone, [&] {
                                              sendProgress();
                                              checkCancellation();
                                          });
    bitDepth.merge(first.own);
    bool ended = first.endedEarly;
    if (ended)
        bitDepth.merge(first.beyond);

    // The later segments in column order, each streamed as its worker hands chunks over.
    for (size_t k = 1; k < states.size() && !ended; ++k) {
        SegmentState& state = states[k];
        releasedEnd = bounds[k].endColumn;
        while (true) {
            std::vector<SpectrogramChunk> batch;
            bool done = false;
            {
                std::unique_lock lock(mutex);
                // A bounded wait, so that cancellation is noticed while a worker is busy.
                changed.wait_for(lock, std::chrono::milliseconds(20),
                                 [&] { return !state.ready.empty() || state.done; });
                batch.swap(state.ready);
                done = state.done;
            }
            if (!batch.empty()) {
                deliver(std::move(batch));
                sendProgress();
            }
            checkCancellation();
            if (done)
                break;
        }
        if (state.error)
            std::rethrow_exception(state.error);
        spectrogram.filledColumnCount = std::max(spectrogram.filledColumnCount, state.writtenEnd);
        if (!state.outcome)
            throw AnalysisCancelled(); // stopped without being asked: only cancellation does that
        bitDepth.merge(state.outcome->own);
        if (state.outcome->endedEarly) {
            bitDepth.merge(state.outcome->beyond);
            ended = true;
        }
    }

    send(AnalysisProgress{1.0});
    return scanBitDepth ? bitDepth.effectiveBitDepth() : std::nullopt;
}

} // namespace tonaro
