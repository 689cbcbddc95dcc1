#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace tonaro::testing {

// The bytes and modification time of a file (or only the time, for a folder), to show that reading it left it
// untouched.
struct FileSnapshot {
    bool exists = false;
    std::string bytes;
    std::filesystem::file_time_type modified{};

    static FileSnapshot of(const std::filesystem::path& path) {
        FileSnapshot snapshot;
        std::error_code error;
        snapshot.exists = std::filesystem::exists(path, error);
        if (!snapshot.exists)
            return snapshot;
        snapshot.modified = std::filesystem::last_write_time(path, error);
        if (std::filesystem::is_regular_file(path, error)) {
            std::ifstream stream(path, std::ios::binary);
            snapshot.bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
        }
        return snapshot;
    }

    friend bool operator==(const FileSnapshot&, const FileSnapshot&) = default;
};

} // namespace tonaro::testing
