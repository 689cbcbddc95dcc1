/*
 * Supplies the default extension list and builds a new SndfileDecoder for each request. The
 * extensions are only reported to callers; opening a file does not consult them.
 */
#include "TonaroDecoding/SndfileDecoderProvider.h"

#include "TonaroDecoding/SndfileDecoder.h"

namespace tonaro {

std::set<std::string> SndfileDecoderProvider::defaultSupportedFileExtensions() {
    return {"wav",  "wave", "aif", "aiff", "aifc", "caf", "flac", "m4a",  "m4b", "m4r", "mp4", "aac",
            "adts", "mp3",  "mp2", "mp1",  "mpa",  "ac3", "ec3",  "eac3", "amr", "au",  "snd"};
}

SndfileDecoderProvider::SndfileDecoderProvider(std::string name,
                                               std::set<std::string> supportedFileExtensions)
    : name_(std::move(name)), supportedFileExtensions_(std::move(supportedFileExtensions)) {}

std::shared_ptr<AudioDecoding> SndfileDecoderProvider::makeDecoder(const std::filesystem::path& path,
                                                                   int64_t streamIndex) const {
    // Without a third argument the decoder logs to LogSink::standard(). Whatever its constructor
    // throws reaches the caller.
    return std::make_shared<SndfileDecoder>(path, streamIndex);
}

} // namespace tonaro
