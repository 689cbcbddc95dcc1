#pragma once

#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

namespace tonaro {

// The one rule every writer of a report, picture or matrix follows before it writes: only a regular file (or
// a path where nothing exists yet) is written, never a device, pipe, socket or folder, and never one of the
// files the output is made from.
class OutputDestination {
  public:
    // Why `destination` may not be written when it is made from `inputs`, as a Spanish sentence naming the
    // file; nothing when it may. Symbolic links are followed, and an input counts as the destination when
    // both are the same file (same device and inode), however either is spelled. With `requiredExtension`
    // (".png"), a name that does not end in it, ignoring case, is refused too.
    static std::optional<QString> refusal(const std::filesystem::path& destination,
                                          const std::vector<std::filesystem::path>& inputs,
                                          const QString& requiredExtension = {});
};

} // namespace tonaro
