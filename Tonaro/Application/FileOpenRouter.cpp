#include "Tonaro/Application/FileOpenRouter.h"

#include <algorithm>
#include <system_error>

namespace tonaro {

namespace {

// A failed query (no permission, a loop of links, a name too long) answers false instead of throwing.
bool isDirectory(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error) && !error;
}

} // namespace

std::optional<FileOpenRouter::Destination>
FileOpenRouter::destination(const std::vector<std::filesystem::path>& paths) {
    if (paths.empty())
        return std::nullopt;
    if (std::any_of(paths.begin(), paths.end(), isDirectory) || paths.size() > 1)
        return Library{paths};
    return Spectrogram{paths.front()};
}

} // namespace tonaro
