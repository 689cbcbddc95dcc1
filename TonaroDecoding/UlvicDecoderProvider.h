#pragma once

#include "TonaroDomain/AudioDecoderProviding.h"

#include <set>
#include <string>

namespace tonaro {

// Creates one UlvicAudioDecoder per call. Its extensions are those of the library's PCM and DSD decoders.
class UlvicDecoderProvider final : public AudioDecoderProviding {
  public:
    // The library's PCM and DSD decoder extensions, lower-cased.
    static std::set<std::string> defaultSupportedFileExtensions();

    explicit UlvicDecoderProvider(
        std::string name = "UlvicAudioEngine",
        std::set<std::string> supportedFileExtensions = defaultSupportedFileExtensions());

    std::string name() const override { return name_; }
    std::set<std::string> supportedFileExtensions() const override { return supportedFileExtensions_; }
    std::shared_ptr<AudioDecoding> makeDecoder(const std::filesystem::path& path,
                                               int64_t streamIndex) const override;

  private:
    std::string name_;
    std::set<std::string> supportedFileExtensions_;
};

} // namespace tonaro
