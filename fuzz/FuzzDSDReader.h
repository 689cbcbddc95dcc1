#pragma once

#include "UlvicAudio/AudioBuffer.h"
#include "UlvicAudio/DSDToPCMDecoder.h"
#include "UlvicAudio/UlvicError.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

// Writes the fuzzer's bytes to a file of this process (the readers read files), then opens it with a DSD
// reader wrapped in the DSD-to-PCM decoder, decodes a bounded amount, seeks and decodes again. Only
// ulvic::Error may come out; everything else (crashes, sanitizer reports, other exceptions) is a finding.
template <typename Reader> int fuzzDSDReader(const uint8_t* data, std::size_t size, const char* extension) {
    static const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                              ("tonaro-fuzz-" + std::to_string(getpid()) + "." + extension);
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    } else {
        return 0;
    }
    try {
        ulvic::DSDToPCMDecoder decoder(std::make_unique<Reader>(path));
        decoder.open();
        ulvic::AudioBuffer buffer(decoder.processingFormat(), 256);
        for (int block = 0; block < 4; ++block) {
            decoder.decode(buffer, 256);
            if (buffer.frameLength() == 0)
                break;
        }
        decoder.seekToFrame(decoder.frameLength() / 2);
        decoder.decode(buffer, 256);
        decoder.seekToFrame(-1);
        decoder.decode(buffer, 256);
    } catch (const ulvic::Error&) {
    }
    return 0;
}
