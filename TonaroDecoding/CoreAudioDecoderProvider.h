/*
 * Declares a provider that holds a name and an extension set, both fixed at construction. The two
 * getters return copies, so a caller can change the set it receives without affecting the provider
 * or other threads.
 */
#pragma once

#include "TonaroDomain/AudioDecoderProviding.h"

#include <set>
#include <string>

namespace tonaro {

// Opens files with CoreAudioDecoder (libsndfile), one decoder per call. Immutable.
class CoreAudioDecoderProvider final : public AudioDecoderProviding {
  public:
    static std::set<std::string> defaultSupportedFileExtensions();

    // Both arguments have defaults; explicit keeps a lone string from converting silently into a
    // provider.
    explicit CoreAudioDecoderProvider(
        std::string name = "CoreAudio",
        std::set<std::string> supportedFileExtensions = defaultSupportedFileExtensions());

    std::string name() const override { return name_; }
    std::set<std::string> supportedFileExtensions() const override { return supportedFileExtensions_; }
    std::shared_ptr<AudioDecoding> makeDecoder(const std::filesystem::path& url,
                                               int64_t streamIndex) const override;

  private:
    std::string name_;
    std::set<std::string> supportedFileExtensions_;
};

} // namespace tonaro
