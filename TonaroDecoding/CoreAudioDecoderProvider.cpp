/*
 * Names the file extensions offered to Core Audio decoding and creates a new CoreAudioDecoder for
 * each request, returned through the AudioDecoding interface.
 */
#include "TonaroDecoding/CoreAudioDecoderProvider.h"

#include "TonaroDecoding/CoreAudioDecoder.h"

namespace tonaro {

std::set<std::string> CoreAudioDecoderProvider::defaultSupportedFileExtensions() {
    // Entries are lower case without a leading dot, whereas std::filesystem's extension() keeps
    // the dot and the file's own case.
    return {"wav",  "wave", "aif", "aiff", "aifc", "caf", "flac", "m4a",  "m4b", "m4r", "mp4", "aac",
            "adts", "mp3",  "mp2", "mp1",  "mpa",  "ac3", "ec3",  "eac3", "amr", "au",  "snd"};
}

CoreAudioDecoderProvider::CoreAudioDecoderProvider(std::string name,
                                                   std::set<std::string> supportedFileExtensions)
    : name_(std::move(name)), supportedFileExtensions_(std::move(supportedFileExtensions)) {}

std::shared_ptr<AudioDecoding> CoreAudioDecoderProvider::makeDecoder(const std::filesystem::path& url,
                                                                     int64_t streamIndex) const {
    return std::make_shared<CoreAudioDecoder>(url, streamIndex);
}

} // namespace tonaro
