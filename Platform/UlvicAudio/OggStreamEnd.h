#pragma once

#include <filesystem>

namespace ulvic {

// Whether an Ogg file ends the way a finished stream does: its last page is whole and carries the
// end-of-stream flag. A download or copy cut short loses that page or part of it, and Ogg declares no length
// elsewhere, so this is how a truncated Ogg file shows. Files that do not start with an Ogg page count as
// ending cleanly (there is nothing to judge).
bool oggStreamEndsCleanly(const std::filesystem::path& path);

} // namespace ulvic
