#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>

namespace tonaro {

// The byte size of the encoded audio data of a file, read from its own structure: the "data" chunk of WAV,
// RF64 and BW64, the "SSND" chunk of AIFF and AIFC, the 'data' chunk of CAF, and for FLAC and bare MPEG or
// ADTS streams everything after the metadata blocks and ID3v2 tags and before an ID3v1 tag. Sizes are checked
// against the stream, so a header that claims more than is there yields what is there. Absent when the layout
// is not one of these or is inconsistent.
std::optional<int64_t> audioDataByteCount(std::istream& input, int64_t streamSize);
std::optional<int64_t> audioDataByteCount(const std::filesystem::path& path);

// The size the "data", "SSND" or CAF 'data' chunk header claims, even beyond the end of the stream: a file
// cut short still tells how much it should hold. Absent for other layouts and open-ended sizes.
std::optional<int64_t> declaredAudioDataByteCount(std::istream& input, int64_t streamSize);
std::optional<int64_t> declaredAudioDataByteCount(const std::filesystem::path& path);

} // namespace tonaro
