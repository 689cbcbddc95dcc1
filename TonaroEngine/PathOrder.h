#pragma once

#include "TonaroDomain/NaturalCollator.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace tonaro {

// The order a file browser shows paths in: case-insensitive, with runs of digits compared by their numeric
// value
// ("track2" before "Track10"). Uses ICU's root collator with numeric collation at secondary strength; paths
// that collate equal fall back to byte order so that sorting is deterministic.
class PathOrder {
  public:
    PathOrder();

    // True when a comes before b.
    bool operator()(const std::filesystem::path& a, const std::filesystem::path& b) const;
    // Negative, zero or positive as a collates before, equal to or after b (collation only, no byte
    // fallback).
    int compare(std::string_view a, std::string_view b) const;

    // Sorts in place, ascending.
    void sort(std::vector<std::filesystem::path>& paths) const;

  private:
    NaturalCollator collator_;
};

} // namespace tonaro
