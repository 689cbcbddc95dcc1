/*
 * Declares a PCMDecoder that keeps its library handle in an incomplete type, so this header needs
 * no vorbisfile header.
 */
#pragma once

#include "UlvicAudio/PCMDecoder.h"

#include <filesystem>
#include <memory>

namespace ulvic {

// Ogg Vorbis (.ogg .oga) through vorbisfile: float32 deinterleaved, as the library delivers it.
class VorbisDecoder : public PCMDecoder {
  public:
    explicit VorbisDecoder(std::filesystem::path path);
    // Defined in the .cpp, because unique_ptr can delete File only where the type is complete.
    ~VorbisDecoder() override;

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
    struct File;
    void requireOpen() const;

    std::filesystem::path path_;
    std::unique_ptr<File> file_;
    ProcessingFormat format_;
    // The frame at which the next decode starts.
    int64_t position_ = 0;
};

} // namespace ulvic
