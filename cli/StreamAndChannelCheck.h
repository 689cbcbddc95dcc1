#pragma once

#include "TonaroDecoding/DecoderRegistry.h"
#include "TonaroDomain/ChannelSelection.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace tonaro::cli {

// What the command line says about a stream or channel the file does not have: the Spanish message and the
// error case its JSON form carries ("invalidStream", "invalidChannel").
struct MissingStreamOrChannel {
    QString message;
    std::string errorCase;
};

// Checks that `file` has audio stream `streamIndex` (0-based, not negative) and, when `channel` is given,
// that the stream has that channel (two channels for mid and side), by opening the file's headers. Nothing
// when both exist, and nothing when the file cannot be opened at all, which the command's own open then
// reports. The stream message counts from 1 like the library's ("La pista 3 no existe (hay 2)."), computed
// without overflow for any index.
std::optional<MissingStreamOrChannel> missingStreamOrChannel(const DecoderRegistry& registry,
                                                             const std::filesystem::path& file,
                                                             int64_t streamIndex,
                                                             std::optional<ChannelSelection> channel);

} // namespace tonaro::cli
