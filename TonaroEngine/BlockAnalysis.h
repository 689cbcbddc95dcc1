#pragma once

#include "TonaroDSP/BitDepthAnalyzer.h"
#include "TonaroDSP/SpectrogramBuilder.h"
#include "TonaroDomain/AnalysisEvent.h"
#include "TonaroDomain/ChannelSelection.h"
#include "TonaroDomain/PCMBuffer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tonaro {

// The per-block work of one analysis, whichever thread decoded the block: bit-depth scan, channel mix,
// transform, chunk delivery into the spectrogram and to `emit`, and progress. Blocks must arrive in file
// order.
class BlockAnalysis {
  public:
    // `emit` may be empty (no event is made, the spectrogram is still filled); it must outlive this object.
    // `mono` is the caller's scratch buffer, grown to `blockCapacity` if shorter, so it can be reused across
    // files. `framesToAnalyse` ≤ 0 means an unknown length (no progress before the end).
    BlockAnalysis(std::unique_ptr<SpectrogramBuilder> builder, const ChannelSelection& channel,
                  bool scanBitDepth, int64_t framesToAnalyse, int64_t blockCapacity, std::vector<float>& mono,
                  const std::function<void(AnalysisEvent)>& emit);

    // Allocates the spectrogram now rather than at the first block, so that a caller with a decoder already
    // running on another thread can overlap the two. Optional; later calls do nothing.
    void prepare();
    // One decoded block: its first `block.frameLength` frames.
    void process(const PCMBuffer& block);
    // After the last block: the remaining columns and the final progress.
    void finish();

    // Every column written once finish() has run.
    Spectrogram& spectrogram() {
        prepare();
        return spectrogram_;
    }
    std::optional<int64_t> effectiveBitDepth() const;

  private:
    void deliver(std::vector<SpectrogramChunk> chunks);
    void send(AnalysisEvent event);

    std::unique_ptr<SpectrogramBuilder> builder_;
    Spectrogram spectrogram_; // empty until prepared
    bool prepared_ = false;
    ChannelSelection channel_;
    std::optional<BitDepthAnalyzer> bitDepthAnalyzer_;
    int64_t framesToAnalyse_;
    int64_t framesRead_ = 0;
    std::vector<float>& mono_;
    const std::function<void(AnalysisEvent)>& emit_;
};

} // namespace tonaro
