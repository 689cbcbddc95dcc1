#pragma once

#include "UlvicAudio/PCMDecoder.h"

#include <filesystem>
#include <memory>

struct OggOpusFile;

namespace ulvic {

// Ogg Opus (.opus) through opusfile: float32 interleaved at 48 kHz, pre-skip and end trimming applied.
class OpusDecoder : public PCMDecoder {
  public:
    explicit OpusDecoder(std::filesystem::path path);

    void open() override;
    void close() override;
    bool isOpen() const override { return file_ != nullptr; }

    ProcessingFormat processingFormat() const override;
    int64_t frameLength() const override;
    bool isLossless() const override { return false; }
    bool supportsSeeking() const override;
    void seekToFrame(int64_t frame) override;
    void decode(AudioBuffer& buffer, int64_t frames) override;

  private:
    struct FileCloser {
        void operator()(OggOpusFile* file) const;
    };
    void requireOpen() const;

    std::filesystem::path path_;
    std::unique_ptr<OggOpusFile, FileCloser> file_;
    ProcessingFormat format_;
    int64_t position_ = 0;
    bool atEnd_ = false; // sought to the end, where the library cannot go
};

} // namespace ulvic
