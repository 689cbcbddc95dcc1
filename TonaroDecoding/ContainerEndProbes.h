#pragma once

#include <filesystem>
#include <optional>

namespace tonaro {

// Looks at containers whose length FFmpeg guesses or reads from what is left, for the signs that tell a file
// cut short from a shorter file.

// Whether a bare ADTS (AAC) stream ends on a whole frame: each frame header gives its length, so a file cut
// short ends inside its last frame. Streams that stop parsing before the end (a trailing tag, damage) count
// as ending cleanly.
bool adtsStreamEndsCleanly(const std::filesystem::path& path);

// The play duration in seconds that an ASF (WMA) file's properties declare, when the file size they declare
// is larger than the file: the file is cut short and should have lasted that long. Absent otherwise
// (complete, broadcast streams without sizes, or no readable properties).
std::optional<double> asfDeclaredSecondsWhenCut(const std::filesystem::path& path);

} // namespace tonaro
