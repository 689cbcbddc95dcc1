/*
 * Runs the shared DSD fuzzing routine on the DSF reader, using a "dsf" file.
 */
#include "FuzzDSDReader.h"

#include "UlvicAudio/DSFDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    return fuzzDSDReader<ulvic::DSFDecoder>(data, size, "dsf");
}
