#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tonaro {

// Finds where one recording sits against another. The coarse offset comes from cross-correlating the two
// level envelopes (mean square per 5 ms block, in dB) over offsets up to ±maximumOffsetSeconds, each offset
// scored by the correlation coefficient over the blocks both envelopes cover; the refined offset comes from
// cross-correlating the raw samples of a stretch of loud audio around the coarse one, which places it to the
// sample. The second recording is read at the first one's rate (linear interpolation) when the rates differ.
// The recordings count as aligned when both peaks reach their thresholds: the envelopes' and the samples'.
class AudioAligner {
  public:
    // Envelope blocks per second.
    static constexpr double envelopeRate = 200.0;
    // Largest offset searched, either way.
    static constexpr double maximumOffsetSeconds = 10.0;
    // Smallest peak correlation coefficient of the envelopes that counts as the same audio. Unrelated pieces
    // stay well below it (their envelopes rise and fall independently); the same piece delayed, re-encoded
    // or resampled stays well above it.
    static constexpr double correlationThreshold = 0.5;
    // Shortest shared stretch scored for an offset: this fraction of the shorter recording, and at least
    // minimumOverlapSeconds (or the whole shorter recording when it is shorter still). Over a short stretch
    // two unrelated envelopes can match by chance; copies of one piece share nearly all of it.
    static constexpr double minimumOverlapFraction = 0.5;
    static constexpr double minimumOverlapSeconds = 2.0;
    // Envelope blocks quieter than this (dB of mean square) count as this, so digital silence stays finite.
    static constexpr double envelopeFloor = -120.0;
    // Smallest size of the samples' correlation coefficient at the refined offset that counts as the same
    // audio. A lossy or resampled copy keeps most of the waveform (0.8 and more); unrelated audio whose
    // envelopes happen to match correlates near 0 sample by sample.
    static constexpr double sampleCorrelationThreshold = 0.3;
    // Samples of the first recording used to refine the offset.
    static constexpr int64_t refinementLength = 65536;

    struct Result {
        bool aligned = false;
        // first[n] plays with second[n + offsetFrames], counted at the first recording's rate; 0 when not
        // aligned.
        int64_t offsetFrames = 0;
        // Peak envelope correlation coefficient; 0 when no offset could be scored.
        double correlation = 0.0;
        // The samples' correlation coefficient at the refined offset (negative for inverted polarity); 0
        // when the envelopes did not reach their threshold.
        double sampleCorrelation = 0.0;
    };

    // Mono samples of both recordings at their sample rates (Hz, positive).
    static Result align(std::span<const float> first, double firstRate, std::span<const float> second,
                        double secondRate);

    // The level envelope: one value per block of 1/envelopeRate seconds (the last, partial block included),
    // 10·log10 of its mean square, floored at envelopeFloor.
    static std::vector<float> levelEnvelope(std::span<const float> samples, double sampleRate);
};

} // namespace tonaro
