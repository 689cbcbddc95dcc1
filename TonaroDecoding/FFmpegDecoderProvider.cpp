/*
 * Supplies the extension lists by which FFmpeg decoding is offered and opens a decoder on request;
 * the lists are only reported, so opening never consults them.
 */
#include "TonaroDecoding/FFmpegDecoderProvider.h"

#include "TonaroDecoding/FFmpegDecoder.h"

namespace tonaro {

std::set<std::string> FFmpegDecoderProvider::defaultSupportedFileExtensions() {
    return {"wma",   "wmv", "asf",    "mka", "mkv", "webm", "mp4",  "m4v", "mov",  "m4a",  "3gp", "dts",
            "dtshd", "thd", "truehd", "mlp", "ac3", "ec3",  "eac3", "ts",  "m2ts", "mts",  "vob", "mpg",
            "mpeg",  "avi", "tak",    "amr", "caf", "aif",  "aiff", "wav", "w64",  "flac", "ogg", "oga",
            "opus",  "ape", "wv",     "tta", "mpc", "dsf",  "dff",  "mp3", "aac"};
}

// Each entry also appears in the supported list; an extension added here belongs there too. For
// example, "m4a" and "flac" are supported but not preferred.
std::set<std::string> FFmpegDecoderProvider::defaultPreferredFileExtensions() {
    return {"wma", "wmv",    "asf", "mka", "mkv",  "webm", "mp4", "m4v", "mov",  "3gp", "dts", "dtshd",
            "thd", "truehd", "mlp", "ts",  "m2ts", "mts",  "vob", "mpg", "mpeg", "avi", "tak"};
}

// Both sets are stored as given, with no check that the preferred one lies within the supported
// one.
FFmpegDecoderProvider::FFmpegDecoderProvider(std::string name, std::set<std::string> supportedFileExtensions,
                                             std::set<std::string> preferredFileExtensions)
    : name_(std::move(name)), supportedFileExtensions_(std::move(supportedFileExtensions)),
      preferredFileExtensions_(std::move(preferredFileExtensions)) {}

std::shared_ptr<AudioDecoding> FFmpegDecoderProvider::makeDecoder(const std::filesystem::path& path,
                                                                  int64_t streamIndex) const {
    // The constructor opens the file at once, so its TonaroError leaves through this call instead
    // of a null pointer being returned.
    return std::make_shared<FFmpegDecoder>(path, streamIndex);
}

} // namespace tonaro
