#include "Tonaro/Application/FileOpenRouter.h"

#include <algorithm>
#include <system_error>

namespace tonaro {

namespace {

// A failed query (no permission, a loop of links, a name too long) answers false instead of throwing.
bool isDirectory(const std::filesystem::path& url) {
    std::error_code error;
    return std::filesystem::is_directory(url, error) && !error;
}

} // namespace

std::optional<FileOpenRouter::Destination>
FileOpenRouter::destination(const std::vector<std::filesystem::path>& urls) {
    if (urls.empty())
        return std::nullopt;
    if (std::any_of(urls.begin(), urls.end(), isDirectory) || urls.size() > 1)
        return Library{urls};
    return Spectrogram{urls.front()};
}

} // namespace tonaro
