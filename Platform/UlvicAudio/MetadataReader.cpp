/*
 * Turns TagLib's findings about a file into AudioProperties. read maps the lower-cased extension
 * to a TagLib file class and passes it to readWith, which returns nothing when the file is invalid
 * for that class or declares no sample rate or channels. For .ogg and .oga an empty result leads
 * to the next codec; for the other extensions it is final, and read throws.
 */
#include "UlvicAudio/MetadataReader.h"

#include "UlvicAudio/DecoderFactory.h"
#include "UlvicAudio/UlvicError.h"

#include <taglib/apefile.h>
#include <taglib/mpcfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/trueaudiofile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavpackfile.h>

#include <memory>

namespace ulvic {

namespace {

// One body serves every TagLib file class. Values of zero or less are taken as "not stated" and
// leave their field absent rather than storing a misleading 0.
template <typename File>
std::optional<AudioProperties> readWith(const std::filesystem::path& path, const std::string& formatName) {
    // The true asks TagLib to parse the audio properties; without it audioProperties() would be
    // null and every file would be rejected below.
    File file(path.c_str(), true, TagLib::AudioProperties::Accurate);
    if (!file.isValid() || !file.audioProperties())
        return std::nullopt;
    const auto* properties = file.audioProperties();
    if (properties->sampleRate() <= 0 || properties->channels() <= 0)
        return std::nullopt; // headers that say nothing (an empty or foreign file)
    AudioProperties result;
    result.formatName = formatName;
    if (properties->bitrate() > 0)
        result.bitrateKilobitsPerSecond = properties->bitrate();
    // Tested at compile time, since not every TagLib properties class has this method. Where it is
    // lacking the block is dropped and the field stays absent; bitsPerSample below works the same
    // way.
    if constexpr (requires { properties->sampleFrames(); }) {
        if (properties->sampleFrames() > 0)
            result.frameLength = static_cast<int64_t>(properties->sampleFrames());
    }
    if constexpr (requires { properties->bitsPerSample(); }) {
        if (properties->bitsPerSample() > 0)
            result.bitDepth = properties->bitsPerSample();
    }
    return result;
}

} // namespace

AudioProperties MetadataReader::read(const std::filesystem::path& path) {
    const auto extension = lowercaseExtension(path);
    std::optional<AudioProperties> properties;
    if (extension == "wv") {
        properties = readWith<TagLib::WavPack::File>(path, "WavPack");
    } else if (extension == "mpc" || extension == "mpp" || extension == "mp+") {
        properties = readWith<TagLib::MPC::File>(path, "Musepack");
    } else if (extension == "opus") {
        properties = readWith<TagLib::Ogg::Opus::File>(path, "Ogg Opus");
    } else if (extension == "spx") {
        properties = readWith<TagLib::Ogg::Speex::File>(path, "Ogg Speex");
    } else if (extension == "ogg" || extension == "oga") {
        // Each try opens the file afresh and the first success wins. An .ogg file holding Opus
        // fails as Vorbis and as FLAC, then is reported as "Ogg Opus", so formatName tells the
        // codec found, not the extension.
        properties = readWith<TagLib::Ogg::Vorbis::File>(path, "Ogg Vorbis");
        if (!properties)
            properties = readWith<TagLib::Ogg::FLAC::File>(path, "Ogg FLAC");
        if (!properties)
            properties = readWith<TagLib::Ogg::Opus::File>(path, "Ogg Opus");
        if (!properties)
            properties = readWith<TagLib::Ogg::Speex::File>(path, "Ogg Speex");
    } else if (extension == "ape") {
        properties = readWith<TagLib::APE::File>(path, "APE");
    } else if (extension == "tta") {
        properties = readWith<TagLib::TrueAudio::File>(path, "TTA");
    } else {
        throw Error("no metadata reader for extension \"" + extension + "\"");
    }
    if (!properties)
        throw Error("no readable audio properties in " + path.filename().string());
    return *properties;
}

} // namespace ulvic
