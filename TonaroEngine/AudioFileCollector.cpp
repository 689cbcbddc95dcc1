#include "TonaroEngine/AudioFileCollector.h"

#include <algorithm>
#include <system_error>

namespace tonaro::AudioFileCollector {

namespace fs = std::filesystem;

namespace {

bool isHidden(const fs::path& path) {
    const std::string name = path.filename().string();
    return !name.empty() && name.front() == '.';
}

void takeIfAudio(const fs::path& path, const std::set<std::string>& extensions,
                 std::vector<fs::path>& files) {
    if (extensions.count(lowerCasedExtension(path)))
        files.push_back(path);
}

void walk(const fs::path& folder, const std::set<std::string>& extensions, std::vector<fs::path>& files,
          const std::function<bool()>& shouldStop) {
    if (shouldStop && shouldStop())
        return;
    std::error_code error;
    fs::directory_iterator entries(folder, fs::directory_options::skip_permission_denied, error);
    if (error)
        return;
    std::vector<fs::path> subfolders;
    for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
        if (error)
            return;
        const fs::directory_entry& entry = *entries;
        if (isHidden(entry.path()))
            continue;
        std::error_code statusError;
        if (entry.is_symlink(statusError)) {
            // Links to files are taken like files; links to folders are not followed, so loops cannot arise.
            if (entry.is_regular_file(statusError))
                takeIfAudio(entry.path(), extensions, files);
            continue;
        }
        if (entry.is_directory(statusError))
            subfolders.push_back(entry.path());
        else if (entry.is_regular_file(statusError))
            takeIfAudio(entry.path(), extensions, files);
    }
    for (const fs::path& subfolder : subfolders)
        walk(subfolder, extensions, files, shouldStop);
}

} // namespace

std::string lowerCasedExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    if (!extension.empty() && extension.front() == '.')
        extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return extension;
}

std::vector<fs::path> collect(const std::vector<fs::path>& locations, const std::set<std::string>& extensions,
                              const std::function<bool()>& shouldStop) {
    std::vector<fs::path> files;
    for (const fs::path& location : locations) {
        std::error_code error;
        fs::file_status status = fs::status(location, error);
        if (error || !fs::exists(status))
            continue;
        if (fs::is_directory(status))
            walk(location, extensions, files, shouldStop);
        else if (fs::is_regular_file(status))
            takeIfAudio(location, extensions, files);
    }
    return files;
}

} // namespace tonaro::AudioFileCollector
