#pragma once

#include "TonaroDomain/PCMBuffer.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tonaro {

// What a comparison keeps of one file's decoded audio while the analysis reads it: the mono mix, the
// number of frames and channels, and a 128-bit digest of every sample's bit pattern in frame order (the
// same whatever blocks the decoder delivers), so that two files can be found bit-identical without
// holding all their channels. Fed by one reader thread at a time; read once that reader has finished.
class SampleTap {
  public:
    // Room for `frames` mono samples, so that a long file is not copied as it grows.
    void reserve(int64_t frames);
    // The frames of `buffer` a read delivered (at most its frameLength and capacity).
    void take(const PCMBuffer& buffer, int64_t frames);
    // The reader went back to the start: everything taken so far is dropped.
    void restart();
    // The reader jumped elsewhere: what is taken no longer describes the file from its start.
    void invalidate() { complete_ = false; }

    bool isComplete() const { return complete_; }
    const std::vector<float>& mono() const { return mono_; }
    std::vector<float> takeMono() { return std::move(mono_); }
    int64_t frameCount() const { return frameCount_; }
    int64_t channelCount() const { return channelCount_; }
    std::array<uint64_t, 2> digest() const;

  private:
    std::vector<float> mono_;
    std::vector<float> block_; // one read's mix, before it is appended
    int64_t frameCount_ = 0;
    int64_t channelCount_ = 0;
    // Four multiply–rotate lanes, sample k of the interleaved stream going to lane k mod 4, so that the
    // lanes run in parallel on the processor.
    std::array<uint64_t, 4> lanes_{0x9e3779b97f4a7c15ull, 0xc2b2ae3d27d4eb4full, 0x165667b19e3779f9ull,
                                   0x27d4eb2f165667c5ull};
    uint64_t sampleCount_ = 0;
    bool complete_ = true;
};

} // namespace tonaro
