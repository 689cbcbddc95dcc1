#pragma once

#include <filesystem>

namespace tonaro {

// One file a batch walk took, with the folder it was reached from: the location that was walked, or the
// parent folder of a file named directly. `root / relativePath()` spells `file` again.
struct CollectedFile {
    std::filesystem::path file;
    std::filesystem::path root;

    // The path below `root` ("Disco 2/a.flac"); the file name for a file named directly. The same on every
    // machine that mounts the tree elsewhere.
    std::filesystem::path relativePath() const { return file.lexically_relative(root); }

    friend bool operator==(const CollectedFile&, const CollectedFile&) = default;
};

} // namespace tonaro
