#include "TonaroEngine/AudioFileCollector.h"

#include "TonaroDomain/FileExtension.h"

#include <algorithm>
#include <system_error>
#include <unordered_set>

namespace tonaro::AudioFileCollector {

namespace fs = std::filesystem;

namespace {

bool isHidden(const fs::path& path) {
    const std::string name = path.filename().string();
    return !name.empty() && name.front() == '.';
}

// The identity of a path for spotting the same file reached twice: links, "." and ".." resolved as far as
// the path exists.
std::string canonicalKey(const fs::path& path) {
    std::error_code error;
    fs::path key = fs::weakly_canonical(path, error);
    if (error)
        key = fs::absolute(path, error).lexically_normal();
    return key.string();
}

// The files taken so far; with `eachOnce`, a second path to a file already taken is dropped.
class Collection {
  public:
    explicit Collection(bool eachOnce) : eachOnce_(eachOnce) {}
    void take(const fs::path& path, const fs::path& root) {
        if (!eachOnce_ || seen_.insert(canonicalKey(path)).second)
            files_.push_back({path, root});
    }
    // With `eachOnce`, true only the first time a folder is met, so that a folder given twice is walked once.
    bool firstVisit(const fs::path& folder) {
        return !eachOnce_ || walked_.insert(canonicalKey(folder)).second;
    }
    std::vector<CollectedFile> release() { return std::move(files_); }

  private:
    bool eachOnce_;
    std::vector<CollectedFile> files_;
    std::unordered_set<std::string> seen_;
    std::unordered_set<std::string> walked_;
};

void takeIfAudio(const fs::path& path, const fs::path& root, const std::set<std::string>& extensions,
                 Collection& files) {
    if (extensions.count(lowerCasedExtension(path)))
        files.take(path, root);
}

void walk(const fs::path& folder, const fs::path& root, const std::set<std::string>& extensions,
          Collection& files, const std::function<bool()>& shouldStop) {
    if (shouldStop && shouldStop())
        return;
    std::error_code error;
    fs::directory_iterator entries(folder, fs::directory_options::skip_permission_denied, error);
    if (error)
        return;
    // Entries in name order, so that which spelling of a file reached twice is kept does not depend on the
    // order the file system lists them in.
    std::vector<fs::directory_entry> listed;
    for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
        if (error)
            return;
        listed.push_back(*entries);
    }
    std::sort(listed.begin(), listed.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
    std::vector<fs::path> subfolders;
    for (const fs::directory_entry& entry : listed) {
        if (isHidden(entry.path()))
            continue;
        std::error_code statusError;
        if (entry.is_symlink(statusError)) {
            // Links to files are taken like files; links to folders are not followed, so loops cannot arise.
            if (entry.is_regular_file(statusError))
                takeIfAudio(entry.path(), root, extensions, files);
            continue;
        }
        if (entry.is_directory(statusError))
            subfolders.push_back(entry.path());
        else if (entry.is_regular_file(statusError))
            takeIfAudio(entry.path(), root, extensions, files);
    }
    for (const fs::path& subfolder : subfolders)
        if (files.firstVisit(subfolder))
            walk(subfolder, root, extensions, files, shouldStop);
}

} // namespace

std::vector<CollectedFile> collectWithRoots(const std::vector<fs::path>& locations,
                                            const std::set<std::string>& extensions,
                                            const std::function<bool()>& shouldStop, Rules rules) {
    Collection files(rules.takeEachFileOnce);
    for (const fs::path& location : locations) {
        std::error_code error;
        fs::file_status status = fs::status(location, error);
        if (fs::is_directory(status)) {
            if (files.firstVisit(location))
                walk(location, location, extensions, files, shouldStop);
        } else if (fs::is_regular_file(status)) {
            takeIfAudio(location, location.parent_path(), extensions, files);
        } else if (rules.keepNamedNonFiles) {
            // Named on purpose but missing or not a file (a pipe, a device, …): taken whatever its extension,
            // so that opening it fails and the run says why instead of passing over it.
            files.take(location, location.parent_path());
        }
    }
    return files.release();
}

std::vector<fs::path> collect(const std::vector<fs::path>& locations, const std::set<std::string>& extensions,
                              const std::function<bool()>& shouldStop, Rules rules) {
    std::vector<fs::path> files;
    for (CollectedFile& found : collectWithRoots(locations, extensions, shouldStop, rules))
        files.push_back(std::move(found.file));
    return files;
}

} // namespace tonaro::AudioFileCollector
