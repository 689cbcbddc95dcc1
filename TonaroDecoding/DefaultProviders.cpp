/*
 * Builds the default providers, each a name and extension sets joined to a factory for one decoder
 * class. The sets only steer the order of attempts, since the registry also tries providers that
 * do not list an extension.
 */
#include "TonaroDecoding/DefaultProviders.h"

#include "TonaroDecoding/DecoderProvider.h"
#include "TonaroDecoding/FFmpegDecoder.h"
#include "TonaroDecoding/SndfileDecoder.h"
#include "TonaroDecoding/UlvicAudioDecoder.h"
#include "TonaroDomain/FileExtension.h"

#include "UlvicAudio/DecoderFactory.h"

namespace tonaro {

namespace {

// Opens each file with a new `Decoder`.
template <typename Decoder> DecoderProvider::Factory opening() {
    // The lambda captures nothing, so concurrent calls share no state through it. If the decoder's
    // constructor throws, the error passes through to the registry, which may try the next
    // provider.
    return [](const std::filesystem::path& path, int64_t streamIndex) {
        return std::make_shared<Decoder>(path, streamIndex);
    };
}

} // namespace

DecoderRegistry::Provider sndfileProvider() {
    return std::make_shared<DecoderProvider>(
        "libsndfile", std::set<std::string>{"wav", "wave", "aif", "aiff", "aifc", "caf", "flac", "m4a",
                                            "m4b", "m4r",  "mp4", "aac",  "adts", "mp3", "mp2",  "mp1",
                                            "mpa", "ac3",  "ec3", "eac3", "amr",  "au",  "snd"},
        opening<SndfileDecoder>());
}

DecoderRegistry::Provider ulvicProvider() {
    std::set<std::string> extensions;
    // Lower-cased because the registry looks up the lower-cased extension; an extension found in
    // both lists is kept once.
    for (const auto& extension : ulvic::pcmDecoderExtensions())
        extensions.insert(asciiLowerCased(extension));
    for (const auto& extension : ulvic::dsdDecoderExtensions())
        extensions.insert(asciiLowerCased(extension));
    return std::make_shared<DecoderProvider>("UlvicAudioEngine", std::move(extensions),
                                             opening<UlvicAudioDecoder>());
}

// The second set holds the extensions for which FFmpeg goes first, and each of them is also in the
// first set. An extension such as m4a, supported but not preferred, leaves libsndfile ahead.
DecoderRegistry::Provider ffmpegProvider() {
    return std::make_shared<DecoderProvider>(
        "FFmpeg",
        std::set<std::string>{"wma",  "wmv", "asf",  "mka",   "mkv", "webm",   "mp4",  "m4v", "mov",
                              "m4a",  "3gp", "dts",  "dtshd", "thd", "truehd", "mlp",  "ac3", "ec3",
                              "eac3", "ts",  "m2ts", "mts",   "vob", "mpg",    "mpeg", "avi", "tak",
                              "amr",  "caf", "aif",  "aiff",  "wav", "w64",    "flac", "ogg", "oga",
                              "opus", "ape", "wv",   "tta",   "mpc", "dsf",    "dff",  "mp3", "aac"},
        opening<FFmpegDecoder>(),
        std::set<std::string>{"wma",  "wmv", "asf", "mka",   "mkv",  "webm",   "mp4", "m4v",
                              "mov",  "3gp", "dts", "dtshd", "thd",  "truehd", "mlp", "ts",
                              "m2ts", "mts", "vob", "mpg",   "mpeg", "avi",    "tak"});
}

std::vector<DecoderRegistry::Provider> defaultProviders() {
    // This order decides between providers with an equal claim: wav is preferred by none of them,
    // so libsndfile is tried before FFmpeg.
    return {sndfileProvider(), ulvicProvider(), ffmpegProvider()};
}

} // namespace tonaro
