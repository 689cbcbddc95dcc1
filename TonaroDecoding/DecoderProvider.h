#pragma once

#include "TonaroDomain/AudioDecoderProviding.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace tonaro {

// A decoder as the registry sees it: its name, the extensions it expects, and the function that opens a
// file with it, one decoder per call. Immutable; the function must be safe to call from several threads.
class DecoderProvider final : public AudioDecoderProviding {
  public:
    using Factory =
        std::function<std::shared_ptr<AudioDecoding>(const std::filesystem::path& path, int64_t streamIndex)>;

    DecoderProvider(std::string name, std::set<std::string> supportedFileExtensions, Factory factory,
                    std::set<std::string> preferredFileExtensions = {});

    std::string name() const override { return name_; }
    std::set<std::string> supportedFileExtensions() const override { return supportedFileExtensions_; }
    std::set<std::string> preferredFileExtensions() const override { return preferredFileExtensions_; }
    std::shared_ptr<AudioDecoding> makeDecoder(const std::filesystem::path& path,
                                               int64_t streamIndex) const override;

  private:
    std::string name_;
    std::set<std::string> supportedFileExtensions_;
    std::set<std::string> preferredFileExtensions_;
    Factory factory_;
};

} // namespace tonaro
