#pragma once

#include <filesystem>

namespace ulvic {

// Whether an Ogg file ends the way a finished stream does: its last page is whole. A download or copy cut
// short almost always ends inside a page, and Ogg declares no length elsewhere, so this is how a truncated
// Ogg file shows. The end-of-stream flag is not required: some encoders and rippers never set it. Files that do not start with an Ogg page count as
// ending cleanly (there is nothing to judge).
bool oggStreamEndsCleanly(const std::filesystem::path& path);

} // namespace ulvic
