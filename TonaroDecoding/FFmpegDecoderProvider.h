#pragma once

#include "TonaroDomain/AudioDecoderProviding.h"

#include <set>
#include <string>

namespace tonaro {

// Creates one FFmpegDecoder per call. Tried first for video and broadcast containers and the formats only
// FFmpeg decodes (the preferred set), and as the last resort for everything else.
class FFmpegDecoderProvider final : public AudioDecoderProviding {
  public:
    static std::set<std::string> defaultSupportedFileExtensions();
    static std::set<std::string> defaultPreferredFileExtensions();

    explicit FFmpegDecoderProvider(
        std::string name = "FFmpeg",
        std::set<std::string> supportedFileExtensions = defaultSupportedFileExtensions(),
        std::set<std::string> preferredFileExtensions = defaultPreferredFileExtensions());

    std::string name() const override { return name_; }
    std::set<std::string> supportedFileExtensions() const override { return supportedFileExtensions_; }
    std::set<std::string> preferredFileExtensions() const override { return preferredFileExtensions_; }
    std::shared_ptr<AudioDecoding> makeDecoder(const std::filesystem::path& path,
                                               int64_t streamIndex) const override;

  private:
    std::string name_;
    std::set<std::string> supportedFileExtensions_;
    std::set<std::string> preferredFileExtensions_;
};

} // namespace tonaro
