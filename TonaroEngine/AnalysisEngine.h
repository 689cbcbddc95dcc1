#pragma once

#include "TonaroDSP/CutoffDetector.h"
#include "TonaroDecoding/DecoderRegistry.h"
#include "TonaroDomain/AudioAnalyzing.h"
#include "TonaroDomain/LibraryAnalyzing.h"
#include "TonaroDomain/Logger.h"
#include "TonaroEngine/AudioFileCollector.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tonaro {

class AnalysisWorkspace;

// Runs analyses: one file with streamed events (AudioAnalyzing), or whole folders in parallel
// (LibraryAnalyzing). Holds nothing but the decoder registry and its fixed settings, so one engine may serve
// any number of concurrent analyses.
class AnalysisEngine : public AudioAnalyzing, public LibraryAnalyzing {
  public:
    // Most frames asked from the decoder per read; the size of the reused sample and mono buffers.
    static constexpr int64_t readBlockFrames = 16384;
    // Columns per streamed chunk.
    static constexpr int64_t chunkColumnCount = 24;
    // Largest transform the engine accepts (2^20 points); anything larger is refused before it is allocated.
    static constexpr int64_t maximumTransformLog2 = 20;

    // How one file is read and analysed. `sequential` decodes and analyses block by block on the calling
    // thread (the reference the others must match event for event); `pipelined` decodes on a second thread
    // ahead of the analysis; `segmented` splits the file among several workers; `automatic` chooses.
    enum class SingleFileStrategy { automatic, sequential, pipelined, segmented };

    // The engine's fixed settings, chosen once when it is made.
    struct Options {
        // Files analysed at once by a batch run: defaultBatchWidth() when absent, at least 1 when given.
        std::optional<int64_t> batchWidth = std::nullopt;
        // How a single file (analyze, run) is read.
        SingleFileStrategy singleFileStrategy = SingleFileStrategy::automatic;
        // How each file of a batch run is read. Pipelined, measured faster than sequential on two busy cores
        // even with batchWidth files at once (it costs about the same CPU time but keeps a decoder ready
        // whenever a core frees up).
        SingleFileStrategy batchFileStrategy = SingleFileStrategy::pipelined;
        // How batch runs treat overlapping locations and named locations that are not files.
        AudioFileCollector::Rules collectionRules = {};
        std::shared_ptr<LogSink> logSink = LogSink::standard();
    };

    // 2048 points, Hann, mix, stream 0, 1024 columns, whole file: the settings of every file of a batch run.
    static SpectrogramSettings batchSettings();
    // max(2, active processor cores − 2).
    static int64_t defaultBatchWidth();

    explicit AnalysisEngine(DecoderRegistry registry);
    AnalysisEngine(DecoderRegistry registry, Options options);
    // The standard decoder registry.
    AnalysisEngine();

    const DecoderRegistry& registry() const { return registry_; }
    const Options& options() const { return options_; }
    int64_t batchWidth() const { return batchWidth_; }

    std::set<std::string> supportedFileExtensions() const override;
    EventStream<AnalysisEvent> analyze(const std::filesystem::path& file,
                                       const SpectrogramSettings& settings) const override;
    EventStream<BatchAnalysisEvent>
    analyzeLibrary(const std::vector<std::filesystem::path>& locations) const override;

    // The sorted audio files a batch run over `locations` would analyse, collected by the options'
    // `collectionRules`.
    // `shouldStop` (may be empty) cuts a long walk short.
    std::vector<std::filesystem::path> collectFiles(const std::vector<std::filesystem::path>& locations,
                                                    const std::function<bool()>& shouldStop = {}) const;
    // As collectFiles, each file with the folder it was reached from.
    std::vector<CollectedFile> collectFilesWithRoots(const std::vector<std::filesystem::path>& locations,
                                                     const std::function<bool()>& shouldStop = {}) const;

    // A batch run over exactly `files`, in their order, without collecting: for a caller that collected and
    // chose the files itself (a share of a library). Events as analyzeLibrary's.
    EventStream<BatchAnalysisEvent> analyzeFiles(std::vector<std::filesystem::path> files) const;

    // One whole analysis on the calling thread, returning its result. `emit` (may be empty) receives every
    // event in order except `completed`, which is the caller's to send; `isCancelled` is consulted once
    // before the read loop and once per block, and a true answer raises AnalysisCancelled. Throws
    // TonaroError.
    AnalysisResult run(const std::filesystem::path& file, const SpectrogramSettings& settings,
                       const std::function<void(AnalysisEvent)>& emit,
                       const std::function<bool()>& isCancelled) const;

    // A result with the cutoff evidence its verdict was made from, measured once.
    struct MeasuredResult {
        AnalysisResult result;
        std::optional<CutoffDetector::Result> cutoffEvidence; // absent when not measured or nothing found
    };
    // As run(), also handing back the cutoff evidence. With a time range no verdict is made, so the evidence
    // is measured only when `measureCutoffOfRange` asks for it.
    MeasuredResult runMeasured(const std::filesystem::path& file, const SpectrogramSettings& settings,
                               const std::function<void(AnalysisEvent)>& emit,
                               const std::function<bool()>& isCancelled, bool measureCutoffOfRange) const;

  private:
    // runMeasured with an explicit strategy; `workspace` (may be null) lends reusable buffers.
    MeasuredResult runMeasuredWith(const std::filesystem::path& file, const SpectrogramSettings& settings,
                                   const std::function<void(AnalysisEvent)>& emit,
                                   const std::function<bool()>& isCancelled, bool measureCutoffOfRange,
                                   SingleFileStrategy strategy, AnalysisWorkspace* workspace) const;

    // The batch walk after collection: discovered, then the files through batchWidth long-lived workers at
    // background priority, each item as it finishes.
    void runBatch(const std::vector<std::filesystem::path>& files,
                  EventChannel<BatchAnalysisEvent>& channel) const;
    BatchAnalysisItem analyzeOne(const std::filesystem::path& file, const std::function<bool()>& isCancelled,
                                 AnalysisWorkspace& workspace) const;

    DecoderRegistry registry_;
    Options options_;
    int64_t batchWidth_;
};

} // namespace tonaro
