/*
 * Turns audio files into spectrograms, streamed events and, when no time range is set, a quality
 * verdict. Each analysis goes through runMeasuredWith, which opens a decoder, converts the time
 * range to frames, makes the builder and picks how blocks reach the analysis: on one thread,
 * through a decoding pipeline, or split among workers. analyze wraps that path in a stream. A
 * batch run gives files to worker threads that queue their finished items, and one thread passes
 * them to the channel. Cancellation is polled through callbacks, so it takes effect at the next
 * check rather than at once.
 */
#include "TonaroEngine/AnalysisEngine.h"

#include "TonaroDSP/QualityAnalyzer.h"
#include "TonaroDSP/SpectrogramBuilder.h"
#include "TonaroDecoding/DefaultProviders.h"
#include "TonaroEngine/AnalysisWorkspace.h"
#include "TonaroEngine/AudioFileCollector.h"
#include "TonaroEngine/BackgroundPriority.h"
#include "TonaroEngine/BlockAnalysis.h"
#include "TonaroEngine/DecodingPipeline.h"
#include "TonaroEngine/FrameSpan.h"
#include "TonaroEngine/PathOrder.h"
#include "TonaroEngine/SegmentedAnalysis.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <limits>
#include <mutex>
#include <sched.h>
#include <span>
#include <thread>

namespace tonaro {

namespace {

// Stands in for the end of a file whose decoder reports a frame count below 1. As the largest
// 64-bit value it gives way to a real limit in std::min.
constexpr int64_t unknownEnd = std::numeric_limits<int64_t>::max();
// Blocks in flight between the decoding thread and the analysing one.
constexpr size_t pipelineBlockCount = 4;

TonaroError invalidTransform() {
    return TonaroError::analysisFailed("Parámetros de FFT inválidos");
}

TonaroError invalidTimeRange() {
    return TonaroError::analysisFailed(
        "Intervalo de tiempo no válido: los límites deben ser números finitos, "
        "dentro de la duración representable y en orden ascendente");
}

// seconds × sampleRate truncated toward zero; refuses products that are not finite or do not fit 64 bits.
int64_t framesAt(double seconds, double sampleRate) {
    const double frames = seconds * sampleRate;
    // 2^63 is exactly representable; every double strictly inside ±2^63 converts without overflow.
    constexpr double limit = 9223372036854775808.0;
    // The test has to come before the cast, because converting NaN, infinity or an out-of-range
    // double to an integer is undefined behaviour. For ordinary input, 1.5 s at 44100 Hz gives
    // 66150 frames.
    if (!std::isfinite(frames) || frames >= limit || frames <= -limit)
        throw invalidTimeRange();
    return static_cast<int64_t>(frames);
}

std::string elapsedText(std::chrono::steady_clock::duration elapsed) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f s", std::chrono::duration<double>(elapsed).count());
    return text;
}

// Counts the processors this thread may run on rather than those the machine has, so a restricted
// affinity mask also narrows the default batch width.
int64_t activeProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0)
            return count;
    }
    // hardware_concurrency may return 0 when the count is not known, hence the floor of 1.
    return std::max<int64_t>(1, std::thread::hardware_concurrency());
}

// Decodes and analyses block by block on the calling thread.
void readSequentially(AudioDecoding& decoder, FrameSpan span, PCMBuffer& block, BlockAnalysis& analysis,
                      const std::function<void()>& checkCancellation) {
    // Counts from where the decoder was positioned, so it starts at 0 even when the span begins
    // later in the file.
    int64_t framesRead = 0;
    while (true) {
        const int64_t wanted = span.nextRequest(framesRead, block.capacity);
        if (wanted < 1)
            break;
        // A decoder that claims more than it was asked for is held to the request.
        const int64_t n = std::min(decoder.read(block, wanted), wanted);
        // A read of zero or less counts as the end of the data, so a file that runs out before its
        // declared length ends normally with what was read.
        if (n < 1)
            break;
        // Set after the clamp, so the analysis sees no more frames than were requested.
        block.frameLength = n;
        framesRead += n;
        analysis.process(block);
        checkCancellation();
    }
}

// Decodes on a second thread while this one analyses; the same blocks in the same order as readSequentially.
void readPipelined(AudioDecoding& decoder, FrameSpan span, std::vector<PCMBuffer>& pool,
                   BlockAnalysis& analysis, const std::function<void()>& checkCancellation) {
    // Being local, the pipeline is destroyed before the caller's decoder and pool, also when the
    // analysis or the cancellation check throws.
    DecodingPipeline pipeline(decoder, span, pool);
    analysis.prepare(); // while the first blocks decode
    while (const PCMBuffer* block = pipeline.next()) {
        analysis.process(*block);
        checkCancellation();
    }
}

} // namespace

SpectrogramSettings AnalysisEngine::batchSettings() {
    SpectrogramSettings settings;
    settings.fftSize = FFTSize(11);
    settings.window = WindowFunction::hann;
    settings.channel = ChannelSelection::mix();
    settings.streamIndex = 0;
    settings.maximumColumnCount = 1024;
    // Leaving the range empty is what gives batch files a verdict, since runMeasuredWith makes
    // none for a range.
    settings.timeRange = std::nullopt;
    return settings;
}

int64_t AnalysisEngine::defaultBatchWidth() {
    // With 8 processors this gives 6; with 3 or fewer the floor keeps it at 2.
    return std::max<int64_t>(2, activeProcessorCount() - 2);
}

AnalysisEngine::AnalysisEngine(DecoderRegistry registry) : AnalysisEngine(std::move(registry), Options()) {}

// The width is computed from options_, not from the moved-from parameter, which relies on options_
// being declared before batchWidth_. A given width of 0 or less becomes 1. The value is settled
// here once, so a later change of processor affinity does not alter it.
AnalysisEngine::AnalysisEngine(DecoderRegistry registry, Options options)
    : registry_(std::move(registry)), options_(std::move(options)),
      batchWidth_(options_.batchWidth ? std::max<int64_t>(1, *options_.batchWidth) : defaultBatchWidth()) {}

AnalysisEngine::AnalysisEngine() : AnalysisEngine(DecoderRegistry(defaultProviders())) {}

std::set<std::string> AnalysisEngine::supportedFileExtensions() const {
    return registry_.supportedFileExtensions();
}

AnalysisResult AnalysisEngine::run(const std::filesystem::path& file, const SpectrogramSettings& settings,
                                   const std::function<void(AnalysisEvent)>& emit,
                                   const std::function<bool()>& isCancelled) const {
    return runMeasured(file, settings, emit, isCancelled, false).result;
}

AnalysisEngine::MeasuredResult AnalysisEngine::runMeasured(const std::filesystem::path& file,
                                                           const SpectrogramSettings& settings,
                                                           const std::function<void(AnalysisEvent)>& emit,
                                                           const std::function<bool()>& isCancelled,
                                                           bool measureCutoffOfRange) const {
    return runMeasuredWith(file, settings, emit, isCancelled, measureCutoffOfRange,
                           options_.singleFileStrategy, nullptr);
}

// Events leave in a fixed order: the file info, the layout, then what the analysis sends. The info
// goes out before the range is converted and the transform checked, so a consumer can receive it
// and then get an error.
AnalysisEngine::MeasuredResult
AnalysisEngine::runMeasuredWith(const std::filesystem::path& file, const SpectrogramSettings& settings,
                                const std::function<void(AnalysisEvent)>& emit,
                                const std::function<bool()>& isCancelled, bool measureCutoffOfRange,
                                SingleFileStrategy strategy, AnalysisWorkspace* workspace) const {
    // The guard is needed because calling an empty std::function throws, and batch runs pass no
    // emit.
    auto send = [&](AnalysisEvent event) {
        if (emit)
            emit(std::move(event));
    };
    auto checkCancellation = [&] {
        if (isCancelled && isCancelled())
            throw AnalysisCancelled();
    };

    // Equal bounds pass: 2.0 to 2.0 s at 44100 Hz in a longer file puts both ends at frame 88200
    // and leaves zero frames to analyse.
    if (settings.timeRange && !(settings.timeRange->lower <= settings.timeRange->upper))
        throw invalidTimeRange(); // also catches NaN bounds

    std::shared_ptr<AudioDecoding> decoder = registry_.makeDecoder(file, settings.streamIndex);
    const AudioFileInfo info = decoder->info();
    send(info);

    const int64_t fileEnd = info.frameCount >= 1 ? info.frameCount : unknownEnd;
    int64_t firstFrame = 0;
    int64_t lastFrame = fileEnd; // exclusive
    // Keeps the decoder's own count even when it is below 1, so the builder is not given the huge
    // unknownEnd as a length.
    int64_t framesToAnalyse = info.frameCount;
    if (settings.timeRange) {
        // For 1.5 to 3 s at 44100 Hz in a file of 100000 frames, the bounds are 66150 and 132300;
        // the end is cut to 100000 and 33850 frames remain. A range of 5 to 6 s has both ends cut
        // to 100000 and leaves none.
        const int64_t lowerFrames = framesAt(settings.timeRange->lower, info.sampleRate);
        const int64_t upperFrames = framesAt(settings.timeRange->upper, info.sampleRate);
        // With an unknown length there is no end to clamp the start to.
        firstFrame = std::max<int64_t>(lowerFrames, 0);
        if (info.frameCount >= 1)
            firstFrame = std::min(info.frameCount, firstFrame);
        // readSequentially reads on from wherever the decoder stands, so the seek has to come
        // before the read loop.
        decoder->seek(firstFrame);
        lastFrame = std::min(fileEnd, upperFrames);
        framesToAnalyse = lastFrame == unknownEnd ? info.frameCount : lastFrame - firstFrame;
    }

    // Refused before the builder allocates anything for an absurd size.
    if (settings.fftSize.log2 < 1 || settings.fftSize.log2 > maximumTransformLog2)
        throw invalidTransform();
    std::unique_ptr<SpectrogramBuilder> builder =
        SpectrogramBuilder::make(settings, framesToAnalyse, chunkColumnCount, info.sampleRate);
    // A null builder is reported with the same error as a transform size outside the limits.
    if (!builder)
        throw invalidTransform();
    // Stops a stream without channels before the sample buffers are sized by the channel count.
    if (info.channelCount < 1)
        throw TonaroError::noAudioStreams();

    // Sent here because the builder is moved into the analysis just below and can no longer be
    // used from this function.
    send(builder->layout());

    // Declared before the analysis, which is handed its mono buffer, so the buffer outlives it. A
    // batch worker lends its own workspace instead and this one stays unused.
    AnalysisWorkspace ownWorkspace;
    AnalysisWorkspace& buffers = workspace ? *workspace : ownWorkspace;
    BlockAnalysis analysis(std::move(builder), settings.channel.resolved(info.channelCount),
                           info.isLossless && info.bitsPerSample.has_value(), framesToAnalyse,
                           readBlockFrames, buffers.mono, emit);

    // The cutoff and the verdict from the finished spectrogram; with a time range no verdict is made.
    auto conclude = [&](Spectrogram& spectrogram, std::optional<int64_t> bitDepth) -> MeasuredResult {
        std::optional<CutoffDetector::Result> evidence;
        std::optional<QualityReport> quality;
        // Without a range the cutoff is needed for the verdict; with one, only the caller's flag
        // decides whether it is measured.
        if (!settings.timeRange || measureCutoffOfRange)
            evidence = CutoffDetector::detect(spectrogram);
        if (!settings.timeRange)
            quality = QualityAnalyzer::analyze(evidence, info, bitDepth);
        // The spectrogram is moved out of the analysis, so detection has to be done by now and
        // nothing may use it afterwards.
        return {AnalysisResult{info, std::move(spectrogram), std::move(quality)}, std::move(evidence)};
    };

    // Catches a cancel that arrived while the file was being opened, before any block is decoded
    // or the work is split.
    checkCancellation();
    const FrameSpan span{firstFrame, lastFrame};
    const SegmentedAnalysis segmented(registry_, file, settings, {firstFrame, lastFrame, framesToAnalyse},
                                      readBlockFrames, chunkColumnCount);
    // Automatic: split among the processors when the decoder seeks exactly and the file is long enough.
    const bool split = strategy == SingleFileStrategy::automatic && segmented.worthSplitting(*decoder);
    // Automatic becomes segmented when split is true and otherwise falls to the branch it shares
    // with pipelined. A strategy named by the caller passes through unchanged, because split can
    // be true only for automatic.
    switch (split ? SingleFileStrategy::segmented : strategy) {
    case SingleFileStrategy::sequential:
        readSequentially(*decoder, span, buffers.block(info.channelCount, readBlockFrames), analysis,
                         checkCancellation);
        break;
    case SingleFileStrategy::segmented: {
        // Workers with decoders of their own need exact seeking; without it the file is read as pipelined.
        if (!decoder->seeksSampleExactly()) {
            readPipelined(*decoder, span,
                          buffers.pool(info.channelCount, readBlockFrames, pipelineBlockCount), analysis,
                          checkCancellation);
            // Leads on to analysis.finish() below, which the split run bypasses by returning.
            break;
        }
        // The split run fills the spectrogram and sends every chunk and progress itself, finish included.
        Spectrogram& spectrogram = analysis.spectrogram();
        const std::optional<int64_t> bitDepth = segmented.run(
            decoder, segmented.plan(SegmentedAnalysis::availableProcessorCount(), info.sampleRate),
            info.isLossless && info.bitsPerSample.has_value(), spectrogram, emit, isCancelled);
        // The bit depth comes from the split run rather than from effectiveBitDepth(), since no
        // block went through this analysis object.
        return conclude(spectrogram, bitDepth);
    }
    case SingleFileStrategy::automatic:
    case SingleFileStrategy::pipelined:
        readPipelined(*decoder, span, buffers.pool(info.channelCount, readBlockFrames, pipelineBlockCount),
                      analysis, checkCancellation);
        break;
    }
    // Has to precede conclude, which measures the cutoff on the completed spectrogram.
    analysis.finish();
    return conclude(analysis.spectrogram(), analysis.effectiveBitDepth());
}

EventStream<AnalysisEvent> AnalysisEngine::analyze(const std::filesystem::path& file,
                                                   const SpectrogramSettings& settings) const {
    // The job owns copies of the engine, path and settings, so it does not depend on the caller's
    // objects staying alive.
    return EventStream<AnalysisEvent>::launch(
        [engine = *this, file, settings](EventChannel<AnalysisEvent>& channel) {
            const auto started = std::chrono::steady_clock::now();
            AnalysisResult result = engine.run(
                file, settings, [&channel](AnalysisEvent event) { channel.push(std::move(event)); },
                [&channel] { return channel.isCancelled(); });
            // Taken before the result is moved into the channel, because the log line still needs
            // the name. Pushing the result is the completed event that run leaves to its caller.
            const std::string fileName = result.info.fileName();
            channel.push(std::move(result));
            Logger("Engine", engine.options_.logSink)
                .info("Análisis de %{public}s en %{public}s",
                      {fileName, elapsedText(std::chrono::steady_clock::now() - started)});
        });
}

std::vector<std::filesystem::path>
AnalysisEngine::collectFiles(const std::vector<std::filesystem::path>& locations,
                             const std::function<bool()>& shouldStop) const {
    std::vector<std::filesystem::path> files = AudioFileCollector::collect(
        locations, supportedFileExtensions(), shouldStop, options_.collectionRules);
    // Workers take files by index, so this order decides which files a batch starts first, not the
    // order in which items come out.
    PathOrder().sort(files);
    return files;
}

std::vector<CollectedFile>
AnalysisEngine::collectFilesWithRoots(const std::vector<std::filesystem::path>& locations,
                                      const std::function<bool()>& shouldStop) const {
    std::vector<CollectedFile> files = AudioFileCollector::collectWithRoots(
        locations, supportedFileExtensions(), shouldStop, options_.collectionRules);
    const PathOrder order;
    // The same order as collectFiles: stable, so equal paths keep the order they were taken in.
    std::stable_sort(files.begin(), files.end(), [&order](const CollectedFile& a, const CollectedFile& b) {
        return order(a.file, b.file);
    });
    return files;
}

// Turns every exception into an item, so one bad file does not end the batch and nothing escapes a
// worker thread, which would terminate the process. TonaroError is caught first because it is also
// a std::exception. AnalysisCancelled lands in the second handler as a failed item, but runBatch
// checks for cancellation before pushing an item.
BatchAnalysisItem AnalysisEngine::analyzeOne(const std::filesystem::path& file,
                                             const std::function<bool()>& isCancelled,
                                             AnalysisWorkspace& workspace) const {
    try {
        AnalysisResult result = runMeasuredWith(file, batchSettings(), {}, isCancelled, false,
                                                options_.batchFileStrategy, &workspace)
                                    .result;
        // Only the info and the verdict are kept; the spectrogram is dropped here, so finished
        // items stay small while they wait.
        return {file, BatchAnalysisItem::Analyzed{std::move(result.info), std::move(result.quality)}};
    } catch (const TonaroError& error) {
        return {file, error};
    } catch (const std::exception& error) {
        return {file, TonaroError::analysisFailed(error.what())};
    } catch (...) {
        return {file, TonaroError::analysisFailed("Error desconocido")};
    }
}

EventStream<BatchAnalysisEvent>
AnalysisEngine::analyzeLibrary(const std::vector<std::filesystem::path>& locations) const {
    // Collecting inside the job lets a cancelled channel cut the folder walk short as well.
    return EventStream<BatchAnalysisEvent>::launch(
        [engine = *this, locations](EventChannel<BatchAnalysisEvent>& channel) {
            const std::vector<std::filesystem::path> files =
                engine.collectFiles(locations, [&channel] { return channel.isCancelled(); });
            engine.runBatch(files, channel);
        });
}

EventStream<BatchAnalysisEvent> AnalysisEngine::analyzeFiles(std::vector<std::filesystem::path> files) const {
    // The list is used as given, so a path listed twice is analysed twice.
    return EventStream<BatchAnalysisEvent>::launch(
        [engine = *this, files = std::move(files)](EventChannel<BatchAnalysisEvent>& channel) {
            engine.runBatch(files, channel);
        });
}

// Workers never push to the channel; they queue items under the mutex and the calling thread alone
// delivers them. Items come out as they finish: with two workers and a long first file, the second
// and third may arrive before it.
void AnalysisEngine::runBatch(const std::vector<std::filesystem::path>& files,
                              EventChannel<BatchAnalysisEvent>& channel) const {
    const AnalysisEngine& engine = *this;
    channel.checkCancellation();
    // An empty list still reports a count of 0 before the run ends, and no thread is started.
    channel.push(BatchDiscovered{static_cast<int64_t>(files.size())});
    if (files.empty())
        return;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<BatchAnalysisItem> finished; // waiting to be sent, oldest first
    std::atomic<size_t> nextFile{0};
    // At least 1, since the list is not empty and the engine's width is never below 1. Three files
    // with a width of 6 start three workers.
    const size_t width = std::min(files.size(), static_cast<size_t>(engine.batchWidth()));
    // Starts at the full width before any thread exists, so the wait below cannot take workers
    // that have not started for workers that are done. Once they run, it is touched only under the
    // mutex.
    size_t workersLeft = width;
    const std::function<bool()> isCancelled = [&channel] { return channel.isCancelled(); };

    // Long-lived workers, each taking the next file until none is left or the run is cancelled, with its own
    // buffers reused from file to file. Declared after what they touch, so leaving early joins them first.
    std::vector<std::jthread> workers;
    workers.reserve(width);
    for (size_t w = 0; w < width; ++w)
        workers.emplace_back([&] {
            lowerCurrentThreadPriority(Logger("Engine", engine.options_.logSink));
            AnalysisWorkspace workspace;
            while (!isCancelled()) {
                // Gives each index to exactly one worker without a lock. With 3 files and 2
                // workers, 0, 1 and 2 are handed out, and the later calls get 3 and 4, which end
                // the loops.
                const size_t index = nextFile.fetch_add(1);
                if (index >= files.size())
                    break;
                BatchAnalysisItem item = engine.analyzeOne(files[index], isCancelled, workspace);
                {
                    // The lock covers only the queueing, so analyses run side by side.
                    std::lock_guard lock(mutex);
                    finished.push_back(std::move(item));
                }
                changed.notify_one();
            }
            {
                // Changed under the lock so that the waiting thread cannot miss it between testing
                // its condition and going to sleep. Without the notification that follows, a
                // cancelled run could wait forever.
                std::lock_guard lock(mutex);
                --workersLeft;
            }
            changed.notify_one();
        });

    for (size_t delivered = 0; delivered < files.size(); ++delivered) {
        BatchAnalysisItem item;
        {
            std::unique_lock lock(mutex);
            // Waiting items count before the worker total: when the last worker queues its item
            // and then leaves, the wait ends with workersLeft at 0 and the item is still
            // delivered.
            changed.wait(lock, [&] { return !finished.empty() || workersLeft == 0; });
            if (finished.empty())
                break; // every worker stopped early: only a cancelled run gets here
            item = std::move(finished.front());
            finished.pop_front();
        }
        // A cancelled run emits nothing more; the workers still running stop at their next check.
        channel.checkCancellation();
        // Pushed with the mutex released, so handing over an item does not hold up workers that
        // want to queue theirs.
        channel.push(std::move(item));
        channel.checkCancellation();
    }
    // The break above also leads here, so a run whose workers stopped early is checked for
    // cancellation instead of simply ending like a complete one.
    channel.checkCancellation();
}

} // namespace tonaro
