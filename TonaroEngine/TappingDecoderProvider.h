#pragma once

#include "TonaroDecoding/DecoderRegistry.h"
#include "TonaroEngine/SampleTap.h"

#include <memory>

namespace tonaro {

// A provider that opens files with another one and hands every block its decoders read to a SampleTap as
// well, so that a comparison sees the samples of the very analysis that made a file's verdict instead of
// decoding the file a second time. Its decoders claim no exact seeking, which keeps the engine reading the
// file once, from the start, through one decoder.
class TappingDecoderProvider : public AudioDecoderProviding {
  public:
    TappingDecoderProvider(DecoderRegistry::Provider inner, std::shared_ptr<SampleTap> tap);

    std::string name() const override { return inner_->name(); }
    std::set<std::string> supportedFileExtensions() const override {
        return inner_->supportedFileExtensions();
    }
    std::set<std::string> preferredFileExtensions() const override {
        return inner_->preferredFileExtensions();
    }
    std::shared_ptr<AudioDecoding> makeDecoder(const std::filesystem::path& url,
                                               int64_t streamIndex) const override;

  private:
    DecoderRegistry::Provider inner_;
    std::shared_ptr<SampleTap> tap_;
};

} // namespace tonaro
