#pragma once

#include "UlvicAudio/DSDDecimationFilter.h"
#include "UlvicAudio/DSDDecoder.h"
#include "UlvicAudio/PCMDecoder.h"

#include <memory>
#include <optional>
#include <vector>

namespace ulvic {

// Delivers a DSD stream as deinterleaved float32 PCM at one eighth of the DSD rate (DSD64 → 352 800 Hz), one
// output frame per DSD byte, through DSDDecimationFilter. Seeks exactly.
class DSDToPCMDecoder : public PCMDecoder {
  public:
    explicit DSDToPCMDecoder(std::unique_ptr<DSDDecoder> source);

    void open() override;
    void close() override;
    bool isOpen() const override { return source_->isOpen(); }

    ProcessingFormat processingFormat() const override;
    // The declared length: decoding a file cut short fails with TruncatedStreamError where its data ends.
    int64_t frameLength() const override { return source_->declaredByteLength(); }
    // DSD is stored without loss; the conversion to PCM adds only the filter's own rounding.
    bool isLossless() const override { return true; }
    bool supportsSeeking() const override { return true; }
    void seekToFrame(int64_t frame) override;
    void decode(AudioBuffer& buffer, int64_t frames) override;

  private:
    void requireOpen() const;

    std::unique_ptr<DSDDecoder> source_;
    std::optional<DSDDecimationFilter> filter_;
    int64_t nextFrame_ = 0;
    // Per channel, the bytes from `historyStart_` on that outputs still need (absentByte outside the stream).
    std::vector<std::vector<uint16_t>> history_;
    int64_t historyStart_ = 0;
    int64_t sourcePosition_ = 0; // next byte the DSD decoder delivers
};

} // namespace ulvic
