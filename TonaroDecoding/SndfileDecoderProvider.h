/*
 * Declares a decoder factory that pairs a name and a set of file extensions with a way to open
 * files. Both are fixed at construction, and each makeDecoder call hands out a separate decoder.
 */
#pragma once

#include "TonaroDomain/AudioDecoderProviding.h"

#include <set>
#include <string>

namespace tonaro {

// Opens files with SndfileDecoder (libsndfile), one decoder per call. Immutable.
class SndfileDecoderProvider final : public AudioDecoderProviding {
  public:
    static std::set<std::string> defaultSupportedFileExtensions();

    explicit SndfileDecoderProvider(
        std::string name = "libsndfile",
        std::set<std::string> supportedFileExtensions = defaultSupportedFileExtensions());

    // Returned by value, like the extensions, so callers cannot alter the provider.
    std::string name() const override { return name_; }
    std::set<std::string> supportedFileExtensions() const override { return supportedFileExtensions_; }
    std::shared_ptr<AudioDecoding> makeDecoder(const std::filesystem::path& path,
                                               int64_t streamIndex) const override;

  private:
    std::string name_;
    std::set<std::string> supportedFileExtensions_;
};

} // namespace tonaro
