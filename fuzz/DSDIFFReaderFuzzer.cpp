/*
 * Runs the shared DSD fuzzing routine on the DSDIFF reader, using a "dff" file.
 */
#include "FuzzDSDReader.h"

#include "UlvicAudio/DSDIFFDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    return fuzzDSDReader<ulvic::DSDIFFDecoder>(data, size, "dff");
}
