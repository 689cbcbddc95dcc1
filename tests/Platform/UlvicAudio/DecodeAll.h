/*
 * Collects a decoder's output as planar floats and measures how well two signals line up.
 * decodeToEnd pulls blocks in the decoder's native format, converts each one and appends it per
 * channel; bestLag calls correlationAtLag for each candidate shift and keeps the best. The decoder
 * must already be open, and it is left where decoding stopped, so a caller has to seek before
 * reading again.
 */
#pragma once

#include "UlvicAudio/AudioBuffer.h"
#include "UlvicAudio/AudioConverter.h"
#include "UlvicAudio/PCMDecoder.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace ulvic::checks {

// Decodes an open decoder from its current position to the end into planar floats, `block` frames a call.
inline std::vector<std::vector<float>> decodeToEnd(PCMDecoder& decoder, int64_t block = 4096,
                                                   int64_t limit = INT64_MAX) {
    const auto native = decoder.processingFormat();
    const ProcessingFormat planar{SampleFormat::float32, false, native.sampleRate, native.channelCount};
    const AudioConverter converter(native, planar);
    AudioBuffer input(native, block);
    AudioBuffer output(planar, block);
    std::vector<std::vector<float>> channels(static_cast<std::size_t>(native.channelCount));
    int64_t total = 0;
    while (total < limit) {
        // The last request is cut to what the limit still allows: with a block of 1000 and a limit
        // of 2500 the calls ask for 1000, 1000 and 500.
        decoder.decode(input, std::min(block, limit - total));
        // An empty block is the only sign of the end; a merely short one does not stop the loop.
        if (input.frameLength() == 0)
            break;
        converter.convert(input, output);
        for (int c = 0; c < native.channelCount; ++c)
            channels[static_cast<std::size_t>(c)].insert(channels[static_cast<std::size_t>(c)].end(),
                                                         output.floatPlane(c),
                                                         output.floatPlane(c) + output.frameLength());
        total += input.frameLength();
    }
    return channels;
}

// Normalised cross-correlation of `decoded` against `reference` with decoded[i + lag] matched to
// reference[i].
inline double correlationAtLag(const std::vector<float>& reference, const std::vector<float>& decoded,
                               int lag) {
    double cross = 0.0, energyA = 0.0, energyB = 0.0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        const auto j = static_cast<int64_t>(i) + lag;
        // Pairs without a partner are skipped, and the energies below count just the overlapping
        // samples, so the result stays within -1 to 1 at any lag.
        if (j < 0 || j >= static_cast<int64_t>(decoded.size()))
            continue;
        cross += reference[i] * decoded[static_cast<std::size_t>(j)];
        energyA += reference[i] * reference[i];
        energyB += decoded[static_cast<std::size_t>(j)] * decoded[static_cast<std::size_t>(j)];
    }
    // Silence or no overlap would divide by zero, so it counts as uncorrelated.
    return energyA > 0 && energyB > 0 ? cross / std::sqrt(energyA * energyB) : 0.0;
}

// The lag in [-range, range] with the highest correlation.
inline int bestLag(const std::vector<float>& reference, const std::vector<float>& decoded, int range) {
    int best = 0;
    // Lower than any correlation, so the first lag tried is always taken.
    double bestValue = -2.0;
    for (int lag = -range; lag <= range; ++lag) {
        const double value = correlationAtLag(reference, decoded, lag);
        // Strictly greater: on a tie the lowest lag wins, so two silent signals give -range and
        // not 0.
        if (value > bestValue) {
            bestValue = value;
            best = lag;
        }
    }
    return best;
}

} // namespace ulvic::checks
