#pragma once

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

struct UCollator;

namespace tonaro {

// The order a file browser shows paths in: case-insensitive, with runs of digits compared by their numeric
// value
// ("track2" before "Track10"). Uses ICU's root collator with numeric collation at secondary strength; paths
// that collate equal fall back to byte order so that sorting is deterministic.
class PathOrder {
  public:
    PathOrder();
    ~PathOrder();
    PathOrder(PathOrder&&) noexcept;
    PathOrder& operator=(PathOrder&&) noexcept;

    // True when a comes before b.
    bool operator()(const std::filesystem::path& a, const std::filesystem::path& b) const;
    // Negative, zero or positive as a collates before, equal to or after b (collation only, no byte
    // fallback).
    int compare(std::string_view a, std::string_view b) const;

    // Sorts in place, ascending.
    void sort(std::vector<std::filesystem::path>& paths) const;

  private:
    struct Closer {
        void operator()(UCollator* collator) const;
    };
    std::unique_ptr<UCollator, Closer> collator_;
};

} // namespace tonaro
