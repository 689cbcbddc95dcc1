#pragma once

#include "TonaroDecoding/DecoderRegistry.h"
#include "TonaroDomain/SpectrogramSettings.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace tonaro::cli {

// Checks that `range` covers at least one frame of stream `streamIndex` of `file`, counting frames as the
// engine does (seconds × sample rate, truncated, clamped to the file). Returns the Spanish message for a
// range outside the file, which would otherwise give one empty column. Nothing when it covers audio, when
// the length is unknown, when the bounds are not finite or reversed (the engine refuses those itself), and
// when the file cannot be opened (the command's own open reports that).
std::optional<QString> timeRangeOutsideFile(const DecoderRegistry& registry,
                                            const std::filesystem::path& file, int64_t streamIndex,
                                            const TimeRange& range);

} // namespace tonaro::cli
