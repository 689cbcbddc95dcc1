#pragma once

#include "UlvicAudio/DSDDecoder.h"

namespace ulvic {

// DSD interchange files (.dff): a big-endian "FRM8" form of type "DSD " with a "PROP" chunk (sample rate,
// channels, compression) and an uncompressed "DSD " sound chunk, channels interleaved byte by byte.
// DST-compressed files are refused.
class DSDIFFDecoder : public DSDDecoder {
  public:
    using DSDDecoder::DSDDecoder;

  protected:
    DSDLayout parseHeader(InputFile& file) override;
};

} // namespace ulvic
