#pragma once

#include "UlvicAudio/DSDDecoder.h"

namespace ulvic {

// DSD stream files (.dsf): little-endian "DSD ", "fmt " and "data" chunks, channels in blocks (normally 4096
// bytes), samples least significant bit first when the header says 1 bit per sample.
class DSFDecoder : public DSDDecoder {
  public:
    using DSDDecoder::DSDDecoder;

  protected:
    DSDLayout parseHeader(InputFile& file) override;
};

// The bytes per channel that a block-interleaved data region of `dataSize` bytes really holds.
int64_t blockInterleavedBytesPerChannel(int64_t dataSize, int64_t blockSize, int channelCount);

} // namespace ulvic
