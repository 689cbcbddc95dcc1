#pragma once

#include "UlvicAudio/PCMDecoder.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace ulvic {

// Musepack SV7 and SV8 (.mpc .mpp .mp+) through libmpcdec; float32 interleaved, as the library synthesises
// it.
class MusepackDecoder : public PCMDecoder {
  public:
    explicit MusepackDecoder(std::filesystem::path path);
    ~MusepackDecoder() override;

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

    std::filesystem::path path_;
    std::unique_ptr<State> state_;
};

} // namespace ulvic
