/*
 * Keeps the name, extension sets and open function it is given and forwards makeDecoder to that
 * function, so its result or exception, a null pointer included, reaches the caller unchanged.
 */
#include "TonaroDecoding/DecoderProvider.h"

namespace tonaro {

DecoderProvider::DecoderProvider(std::string name, std::set<std::string> supportedFileExtensions,
                                 Factory factory, std::set<std::string> preferredFileExtensions)
    : name_(std::move(name)), supportedFileExtensions_(std::move(supportedFileExtensions)),
      preferredFileExtensions_(std::move(preferredFileExtensions)), factory_(std::move(factory)) {}

std::shared_ptr<AudioDecoding> DecoderProvider::makeDecoder(const std::filesystem::path& path,
                                                            int64_t streamIndex) const {
    return factory_(path, streamIndex);
}

} // namespace tonaro
