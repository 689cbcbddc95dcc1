/*
 * Picks a decoder class from a path's extension alone; no file content is inspected here. Both
 * factory functions normalise the extension through lowercaseExtension, compare it with fixed
 * strings and construct the matching decoder from the path. The two sets repeat the extensions
 * those comparisons accept, so a new format must be added to a set and to its factory function
 * together.
 */
#include "UlvicAudio/DecoderFactory.h"

#include "UlvicAudio/DSDIFFDecoder.h"
#include "UlvicAudio/DSFDecoder.h"
#include "UlvicAudio/MusepackDecoder.h"
#include "UlvicAudio/OpusDecoder.h"
#include "UlvicAudio/SpeexDecoder.h"
#include "UlvicAudio/UlvicError.h"
#include "UlvicAudio/VorbisDecoder.h"
#include "UlvicAudio/WavPackDecoder.h"

#include <algorithm>
#include <cctype>

namespace ulvic {

std::set<std::string> pcmDecoderExtensions() {
    return {"wv", "mpc", "mpp", "mp+", "opus", "ogg", "oga", "spx"};
}

std::set<std::string> dsdDecoderExtensions() {
    return {"dsf", "dff"};
}

// extension() keeps the dot, so "Take.1.WV" gives ".WV" and then "wv". A bare ".wv" counts as a
// name without an extension and gives "".
std::string lowercaseExtension(const std::filesystem::path& path) {
    auto extension = path.extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char holds for non-ASCII bytes.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

std::unique_ptr<PCMDecoder> makePCMDecoder(const std::filesystem::path& path) {
    const auto extension = lowercaseExtension(path);
    if (extension == "wv")
        return std::make_unique<WavPackDecoder>(path);
    if (extension == "mpc" || extension == "mpp" || extension == "mp+")
        return std::make_unique<MusepackDecoder>(path);
    if (extension == "opus")
        return std::make_unique<OpusDecoder>(path);
    if (extension == "ogg" || extension == "oga")
        return std::make_unique<VorbisDecoder>(path);
    if (extension == "spx")
        return std::make_unique<SpeexDecoder>(path);
    throw Error("no PCM decoder for extension \"" + extension + "\"");
}

std::unique_ptr<DSDDecoder> makeDSDDecoder(const std::filesystem::path& path) {
    const auto extension = lowercaseExtension(path);
    if (extension == "dsf")
        return std::make_unique<DSFDecoder>(path);
    if (extension == "dff")
        return std::make_unique<DSDIFFDecoder>(path);
    throw Error("no DSD decoder for extension \"" + extension + "\"");
}

} // namespace ulvic
