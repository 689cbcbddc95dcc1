/*
 * Turns decoded blocks into one file's spectrogram: each block is mixed to mono in the caller's
 * scratch buffer and fed to the builder, and the chunks that come back are written to the
 * spectrogram and then emitted. Processing and finishing both prepare the spectrogram first, so it
 * exists before a chunk is applied.
 */
#include "TonaroEngine/BlockAnalysis.h"

#include "TonaroDSP/ChannelMixer.h"

#include <algorithm>
#include <span>

namespace tonaro {

BlockAnalysis::BlockAnalysis(std::unique_ptr<SpectrogramBuilder> builder, const ChannelSelection& channel,
                             bool scanBitDepth, int64_t framesToAnalyse, int64_t blockCapacity,
                             std::vector<float>& mono, const std::function<void(AnalysisEvent)>& emit)
    : builder_(std::move(builder)), channel_(channel), framesToAnalyse_(framesToAnalyse), mono_(mono),
      emit_(emit) {
    if (scanBitDepth)
        bitDepthAnalyzer_.emplace();
    // The buffer only grows, so one left longer by an earlier file keeps its size. No block may
    // hold more than `blockCapacity` frames, as process() mixes into it without checking.
    if (mono_.size() < static_cast<size_t>(blockCapacity))
        mono_.resize(static_cast<size_t>(blockCapacity), 0.0f);
}

void BlockAnalysis::prepare() {
    if (prepared_)
        return;
    spectrogram_ = Spectrogram(builder_->layout(), Spectrogram::emptyValue);
    prepared_ = true;
}

void BlockAnalysis::process(const PCMBuffer& block) {
    prepare();
    const int64_t n = block.frameLength;
    framesRead_ += n;
    if (bitDepthAnalyzer_)
        bitDepthAnalyzer_->process(block);
    ChannelMixer::mix(block, channel_, std::span<float>(mono_.data(), static_cast<size_t>(n)));
    deliver(builder_->append(std::span<const float>(mono_.data(), static_cast<size_t>(n))));
    // With 1000 frames expected and 1200 read, the min holds the fraction at 1.0.
    if (framesToAnalyse_ > 0 && emit_)
        send(AnalysisProgress{
            std::min(1.0, static_cast<double>(framesRead_) / static_cast<double>(framesToAnalyse_))});
}

void BlockAnalysis::finish() {
    prepare();
    deliver(builder_->finish());
    send(AnalysisProgress{1.0});
}

std::optional<int64_t> BlockAnalysis::effectiveBitDepth() const {
    return bitDepthAnalyzer_ ? bitDepthAnalyzer_->effectiveBitDepth() : std::nullopt;
}

void BlockAnalysis::deliver(std::vector<SpectrogramChunk> chunks) {
    for (SpectrogramChunk& chunk : chunks) {
        // Applied before sending, because the chunk is then moved into the event.
        spectrogram_.apply(chunk);
        if (emit_)
            send(std::move(chunk));
    }
}

void BlockAnalysis::send(AnalysisEvent event) {
    if (emit_)
        emit_(std::move(event));
}

} // namespace tonaro
