#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>

namespace tonaro {

// The number of samples per channel in an MPEG audio stream (layers I–III, MPEG-1, 2 and 2.5), counted by
// walking its frame headers from the first frame after any ID3v2 tags until the headers stop. Encoder delay
// and padding are not removed, and an info (Xing/LAME/VBRI) frame counts as a frame. Absent when the stream
// does not start with a frame header or uses the free bit rate. A cheap check of a length that a decoder only
// estimated.
std::optional<int64_t> mpegStreamSampleCount(std::istream& input, int64_t streamSize);
std::optional<int64_t> mpegStreamSampleCount(const std::filesystem::path& path);

} // namespace tonaro
