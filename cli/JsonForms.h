#pragma once

#include "TonaroDomain/AudioFileInfo.h"
#include "TonaroDomain/TonaroError.h"

#include <nlohmann/json.hpp>

#include <string>

namespace tonaro::cli {

// The facts of an opened stream: codecName, bitrate, sampleRate, bitsPerSample, channelCount, frameCount,
// streamIndex, streamCount, isLossless and duration (seconds); absent values are null.
nlohmann::json infoJson(const AudioFileInfo& info);

// {"case": "invalidStream", "message": "La pista 3 no existe (hay 2)."}
nlohmann::json errorJson(const TonaroError& error);

// Compact JSON text. File names need not be valid UTF-8: such bytes become U+FFFD instead of failing the
// dump.
std::string jsonText(const nlohmann::json& value);

} // namespace tonaro::cli
