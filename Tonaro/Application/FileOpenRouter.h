#pragma once

#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

namespace tonaro {

// The one rule that decides where opened or dropped items go: one file to the spectrogram window, a folder or
// several items to the library window. Looks at nothing but each item's directory status.
class FileOpenRouter {
  public:
    // Show this one file in the spectrogram window.
    struct Spectrogram {
        std::filesystem::path path;
        friend bool operator==(const Spectrogram&, const Spectrogram&) = default;
    };
    // Analyse these files and folders, in the order received, in the library window.
    struct Library {
        std::vector<std::filesystem::path> paths;
        friend bool operator==(const Library&, const Library&) = default;
    };
    using Destination = std::variant<Spectrogram, Library>;

    // Nothing for an empty list. The first folder sends the whole list to the library; without a folder, one
    // item goes to the spectrogram and more go to the library. An item whose directory status cannot be read
    // counts as a file. Reads the file system on the calling thread.
    static std::optional<Destination> destination(const std::vector<std::filesystem::path>& paths);
};

} // namespace tonaro
