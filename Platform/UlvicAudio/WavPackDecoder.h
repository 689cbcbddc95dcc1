#pragma once

#include "UlvicAudio/PCMDecoder.h"

#include <filesystem>
#include <memory>
#include <vector>

struct WavpackContext;

namespace ulvic {

// WavPack (.wv, with its .wvc correction file when present). Integer audio arrives as int32 interleaved,
// left-justified to full scale; floating-point audio as float32 interleaved.
class WavPackDecoder : public PCMDecoder {
  public:
    explicit WavPackDecoder(std::filesystem::path path);

    void open() override;
    void close() override;
    bool isOpen() const override { return context_ != nullptr; }

    ProcessingFormat processingFormat() const override;
    int64_t frameLength() const override;
    bool isLossless() const override;
    bool supportsSeeking() const override { return true; }
    void seekToFrame(int64_t frame) override;
    void decode(AudioBuffer& buffer, int64_t frames) override;

  private:
    struct ContextCloser {
        void operator()(WavpackContext* context) const;
    };
    void requireOpen() const;

    std::filesystem::path path_;
    std::unique_ptr<WavpackContext, ContextCloser> context_;
    ProcessingFormat format_;
    int shift_ = 0; // left shift that brings integer samples to full 32-bit scale
    int64_t position_ = 0;
    bool atEnd_ = false; // sought to the end, where the library cannot go
};

} // namespace ulvic
