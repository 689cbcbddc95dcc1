#pragma once

#include "UlvicAudio/DSDDecoder.h"
#include "UlvicAudio/PCMDecoder.h"

#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace ulvic {

// Extensions (lower case, no dot) of the formats the PCM decoders read.
std::set<std::string> pcmDecoderExtensions();
// Extensions of the DSD containers the DSD decoders read.
std::set<std::string> dsdDecoderExtensions();

// A closed PCM decoder chosen by the path's extension (any case); throws Error for other extensions.
std::unique_ptr<PCMDecoder> makePCMDecoder(const std::filesystem::path& path);
// A closed DSD decoder chosen by the path's extension (any case); throws Error for other extensions.
std::unique_ptr<DSDDecoder> makeDSDDecoder(const std::filesystem::path& path);

// The path's extension, lower-cased, without the dot ("" when there is none).
std::string lowercaseExtension(const std::filesystem::path& path);

} // namespace ulvic
