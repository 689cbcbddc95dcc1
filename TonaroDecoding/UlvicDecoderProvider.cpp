/*
 * Supplies the registry with decoders of the audio library, together with the lower-cased
 * extensions they are offered for.
 */
#include "TonaroDecoding/UlvicDecoderProvider.h"

#include "TonaroDecoding/UlvicAudioDecoder.h"

#include "UlvicAudio/DecoderFactory.h"

#include <algorithm>
#include <cctype>

namespace tonaro {

std::set<std::string> UlvicDecoderProvider::defaultSupportedFileExtensions() {
    std::set<std::string> extensions;
    auto add = [&extensions](std::string extension) {
        // The parameter is a copy, so it can be changed in place and moved into the set, where an
        // extension listed by both decoder families is kept once.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        extensions.insert(std::move(extension));
    };
    for (const auto& extension : ulvic::pcmDecoderExtensions())
        add(extension);
    for (const auto& extension : ulvic::dsdDecoderExtensions())
        add(extension);
    return extensions;
}

UlvicDecoderProvider::UlvicDecoderProvider(std::string name, std::set<std::string> supportedFileExtensions)
    : name_(std::move(name)), supportedFileExtensions_(std::move(supportedFileExtensions)) {}

std::shared_ptr<AudioDecoding> UlvicDecoderProvider::makeDecoder(const std::filesystem::path& path,
                                                                 int64_t streamIndex) const {
    // The constructor opens the file, so its TonaroError leaves through this call and a returned
    // decoder is ready to read.
    return std::make_shared<UlvicAudioDecoder>(path, streamIndex);
}

} // namespace tonaro
