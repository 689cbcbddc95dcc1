#pragma once

#include "TonaroEngine/CollectedFile.h"

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace tonaro {

// Gathers the audio files of a batch run from a list of files and folders.
namespace AudioFileCollector {

// What a walk does with locations that overlap or are not files. The defaults are the library window's:
// a missing location is skipped, and a file reached through two locations is taken twice. The command line's
// scan asks for one row per file and a failed row for every location it was given by name.
struct Rules {
    bool takeEachFileOnce =
        false; // a path that leads to a file already taken is dropped, first spelling kept
    bool keepNamedNonFiles = false; // a named location that is missing or not a file (pipe, device) is taken
};

// Visits the locations in order: a folder is walked recursively, entries in name order, skipping hidden names
// (starting with "."), unreadable folders and symbolic links to folders (so a link loop is never followed); a
// file, or a link to one, is taken when its lower-cased extension is in `extensions`; any other location is
// taken as it is only with `rules.keepNamedNonFiles`, so that the run reports it as failed. The result is
// unsorted. `shouldStop` (may be empty) is asked before each folder; once it answers true the walk ends with
// what it has.
std::vector<std::filesystem::path> collect(const std::vector<std::filesystem::path>& locations,
                                           const std::set<std::string>& extensions,
                                           const std::function<bool()>& shouldStop = {}, Rules rules = {});

// As collect(), each file with the folder it was reached from.
std::vector<CollectedFile> collectWithRoots(const std::vector<std::filesystem::path>& locations,
                                            const std::set<std::string>& extensions,
                                            const std::function<bool()>& shouldStop = {}, Rules rules = {});

} // namespace AudioFileCollector

} // namespace tonaro
