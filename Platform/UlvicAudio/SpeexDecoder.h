#pragma once

#include "UlvicAudio/PCMDecoder.h"

#include <filesystem>
#include <memory>

namespace ulvic {

// Ogg Speex (.spx): our own Ogg demuxing, packets decoded by libspeex (intensity stereo included) into int16
// interleaved. The encoder's look-ahead is dropped at the start and the stream is cut at its last granule
// position, so frame i is source sample i. Seeking decodes again from the start (Speex streams are small).
class SpeexDecoder : public PCMDecoder {
  public:
    explicit SpeexDecoder(std::filesystem::path path);
    ~SpeexDecoder() override;

    void open() override;
    void close() override;
    bool isOpen() const override;

    ProcessingFormat processingFormat() const override;
    int64_t frameLength() const override;
    bool isLossless() const override { return false; }
    bool supportsSeeking() const override { return true; }
    void seekToFrame(int64_t frame) override;
    void decode(AudioBuffer& buffer, int64_t frames) override;

  private:
    struct State;
    void requireOpen() const;
    // Decodes the next packet into the state's pending samples; false at the end.
    bool decodePacket();

    std::filesystem::path path_;
    std::unique_ptr<State> state_;
};

} // namespace ulvic
