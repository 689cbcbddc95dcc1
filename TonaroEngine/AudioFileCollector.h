#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace tonaro {

// Gathers the audio files of a batch run from a list of files and folders.
namespace AudioFileCollector {

// Visits the locations in order: a folder is walked recursively, entries in name order, skipping hidden names
// (starting with "."), unreadable folders and symbolic links to folders (so a link loop is never followed); a
// file, or a link to one, is taken when its lower-cased extension is in `extensions`; a location that is
// missing or neither a folder nor a regular file (a pipe, a device) is taken as it is, so that the run
// reports it as failed. Each file is taken once: a path that leads to a file already taken (the same
// location twice, a file inside a folder also given, a folder through a link and directly) is dropped, the
// first spelling is kept. The result is unsorted. `shouldStop` (may be empty) is asked before each folder;
// once it answers true the walk ends with what it has.
std::vector<std::filesystem::path> collect(const std::vector<std::filesystem::path>& locations,
                                           const std::set<std::string>& extensions,
                                           const std::function<bool()>& shouldStop = {});

// The lower-cased extension without the dot ("" when the name has none).
std::string lowerCasedExtension(const std::filesystem::path& path);

} // namespace AudioFileCollector

} // namespace tonaro
