#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tonaro {

// Planar 32-bit float samples (full scale ±1) shared between the engine and the decoder that fills it.
// Every channel array holds exactly `capacity` floats; only the first `frameLength` are valid.
class PCMBuffer {
public:
    PCMBuffer(int64_t channelCount, int64_t capacity)
        : channelCount(channelCount), capacity(capacity),
          channels(static_cast<size_t>(channelCount), std::vector<float>(static_cast<size_t>(capacity), 0.0f)) {}

    const int64_t channelCount;
    const int64_t capacity;
    std::vector<std::vector<float>> channels;
    int64_t frameLength = 0;
};

} // namespace tonaro
