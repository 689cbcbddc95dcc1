#pragma once

#include <filesystem>
#include <string>

// File-name extensions as the folder walk, the decoder registry and the decoders compare and show them:
// without the dot, only ASCII letters change case and every other byte is kept, so names that are not valid
// UTF-8 compare byte for byte and the result does not depend on the locale.
namespace tonaro {

// "Song.FLAC" → "flac", "a.tar.GZ" → "gz"; empty for "notes", ".hidden" (a dot file has no extension) and
// "name.".
std::string lowerCasedExtension(const std::filesystem::path& path);

// The same upper-cased, as messages name a format: "song.flac" → "FLAC".
std::string upperCasedExtension(const std::filesystem::path& path);

// `text` with its ASCII letters lower-cased ("WV" → "wv"), for extension lists written in another case.
std::string asciiLowerCased(std::string text);

} // namespace tonaro
