#pragma once

#include "TonaroDomain/AudioDecoding.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace tonaro {

// A factory for one kind of decoder, consulted by the decoder registry. Immutable and shareable across threads.
class AudioDecoderProviding {
public:
    virtual ~AudioDecoderProviding() = default;

    virtual std::string name() const = 0;
    // Lower-case extensions without the dot that the provider expects to open.
    virtual std::set<std::string> supportedFileExtensions() const = 0;
    // Extensions for which the registry tries this provider before all others.
    virtual std::set<std::string> preferredFileExtensions() const { return {}; }
    // Opens `path` and selects the audio stream `streamIndex` (0-based, counting audio streams only).
    // Throws TonaroError.
    virtual std::shared_ptr<AudioDecoding> makeDecoder(const std::filesystem::path& path,
                                                       int64_t streamIndex) const = 0;
};

} // namespace tonaro
