#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace ulvic {

// Audio properties as a file's headers and tags declare them; each is absent when the format does not say.
struct AudioProperties {
    std::optional<int64_t> frameLength;
    std::optional<int64_t> bitDepth;
    std::optional<double> bitrateKilobitsPerSecond;
    std::optional<std::string> formatName; // "WavPack", "Musepack", "Ogg Vorbis", "Ogg FLAC", "Ogg Opus", …

    friend bool operator==(const AudioProperties&, const AudioProperties&) = default;
};

// Reads audio properties through TagLib. The TagLib file class is chosen by the extension alone (content
// sniffing misreads some containers); an .ogg/.oga file is tried as each Ogg codec in turn.
class MetadataReader {
  public:
    // Throws Error when no reader serves the extension or the file is not valid for it.
    static AudioProperties read(const std::filesystem::path& path);
};

} // namespace ulvic
