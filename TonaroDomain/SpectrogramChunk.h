#pragma once

#include <cstdint>
#include <vector>

namespace tonaro {

// A run of finished columns: columnCount × binCount levels in dB, column after column.
struct SpectrogramChunk {
    int64_t startColumn = 0;
    int64_t columnCount = 0;
    std::vector<float> values;

    friend bool operator==(const SpectrogramChunk&, const SpectrogramChunk&) = default;
};

} // namespace tonaro
