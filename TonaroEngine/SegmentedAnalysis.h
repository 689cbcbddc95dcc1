#pragma once

#include "TonaroDSP/SpectrogramBuilder.h"
#include "TonaroDecoding/DecoderRegistry.h"
#include "TonaroDomain/AnalysisEvent.h"
#include "TonaroDomain/AudioDecoding.h"
#include "TonaroDomain/Spectrogram.h"
#include "TonaroDomain/SpectrogramSettings.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tonaro {

// The read loop of one analysis split among several threads, for a file whose decoder seeks sample-exactly.
// The columns are cut into segments of whole chunks; each segment is decoded by a decoder of its own from its
// first window on, reading the same blocks as a single pass would, and builds exactly its columns and its
// share of the bit-depth scan. The calling thread does the first segment and streams it; the later ones are
// held and released in column order. Spectrogram, chunks and bit depth equal those of one pass over the file.
class SegmentedAnalysis {
  public:
    // The frames one analysis reads: firstFrame…lastFrame−1 (lastFrame may be the largest 64-bit value for
    // "until the end"), and the count the builder is made for.
    struct Span {
        int64_t firstFrame = 0;
        int64_t lastFrame = 0;
        int64_t framesToAnalyse = 0;
    };

    // Fewest frames a segment should hold for another decoder and thread to pay off (about 12 s at 44.1 kHz).
    static constexpr int64_t minimumSegmentFrames = int64_t{1} << 19;

    // `registry` opens the later segments' decoders; it is used only during run.
    SegmentedAnalysis(const DecoderRegistry& registry, std::filesystem::path file,
                      SpectrogramSettings settings, Span span, int64_t blockFrames, int64_t chunkColumnCount);

    // Processors this process may run on (its affinity mask), at least 1.
    static int64_t availableProcessorCount();

    // Column cuts for up to `segmentCount` segments: segment k owns columns cuts[k]…cuts[k+1]−1. Cuts fall on
    // chunk boundaries and leave no segment shorter than `minimumFrames` (fewer segments then); {0,
    // columnCount} when the run cannot be split. `sampleRate` as the decoder reports it.
    std::vector<int64_t> plan(int64_t segmentCount, double sampleRate,
                              int64_t minimumFrames = minimumSegmentFrames) const;

    // Whether splitting this run over the available processors is worth it: the decoder seeks exactly, the
    // length is known and the plan has at least two segments.
    bool worthSplitting(const AudioDecoding& decoder) const;

    // Reads and analyses the span with `decoder` (already positioned at span.firstFrame) for the first
    // segment and a new decoder per later segment, writing every chunk into `spectrogram` (made with the
    // run's layout) and returning the effective bit depth (nothing without `scanBitDepth`). `emit` (may be
    // empty) receives the chunks in column order, progress after each block of the first segment and each
    // released batch, and progress 1.0 last. `isCancelled` is asked once per block of the first segment and
    // while waiting for the others; a true answer raises AnalysisCancelled. Every worker has stopped and been
    // joined when this returns or throws. Throws the first failing segment's TonaroError (in column order).
    std::optional<int64_t> run(std::shared_ptr<AudioDecoding> decoder, const std::vector<int64_t>& cuts,
                               bool scanBitDepth, Spectrogram& spectrogram,
                               const std::function<void(AnalysisEvent)>& emit,
                               const std::function<bool()>& isCancelled) const;

  private:
    std::unique_ptr<SpectrogramBuilder> makeBuilder(double sampleRate) const;

    const DecoderRegistry& registry_;
    std::filesystem::path file_;
    SpectrogramSettings settings_;
    Span span_;
    int64_t blockFrames_;
    int64_t chunkColumnCount_;
};

} // namespace tonaro
