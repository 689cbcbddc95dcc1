#pragma once

#include "TonaroDomain/SegmentEvidence.h"
#include "TonaroDomain/Spectrogram.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Measures where a finished spectrogram's content ends and how: the cutoff, whether it is a codec's wall, its
// steepness and knee, the level left above it, the share of dead cells in the upper band and whether only
// some stretches of the file show a wall. All averaging is done on dB levels.
namespace tonaro::CutoffDetector {

struct Result {
    double frequency = 0.0;        // Hz, the cutoff
    double kneeFrequency = 0.0;    // Hz, where the roll-off below the cutoff starts
    double steepness = 0.0;        // dB, drop from 500 Hz below to 500 Hz above the cutoff
    double levelAboveCutoff = 0.0; // dB, mean level from 500 Hz above the cutoff to Nyquist
    // dB, how far the level 750 Hz under the cutoff lies below the band 2.5–4 kHz under it: near zero for a
    // codec's flat-topped wall, several dB for a resampler's or an analog filter's slope into the end.
    double shoulderDrop = 0.0;
    bool isWall = false;           // found by the wall test, not by the fallback
    double spectralHoleRatio = 0.0;
    // 0…1, share of loud columns in which content stands out above the cutoff (see wallCrossingShare).
    double wallCrossingShare = 0.0;
    double lossySegmentFraction = 0.0;
    std::optional<double> lossySegmentCutoff; // Hz
    // No analysed segment has content above the segments' median wall: the wall runs through the whole file.
    bool lossySegmentsCoverFile = false;
    std::vector<SegmentEvidence> segments; // every segment of the mixed-source analysis, in time order
    std::vector<float> averageSpectrum;    // smoothed average spectrum, dB per bin

    friend bool operator==(const Result&, const Result&) = default;
};

// Nothing when the spectrogram has fewer than 9 bins, no columns, a sample rate ≤ 0, or is too quiet.
std::optional<Result> detect(const Spectrogram& spectrogram);

// The building blocks, exposed for testing.

// Mean dB spectrum of the loud columns (peak above −75 dB) in [firstColumn, endColumn); nothing when no
// column is loud or fewer than minimumShare × the range's columns are.
std::optional<std::vector<float>> averageSpectrum(const Spectrogram& spectrogram, int64_t firstColumn,
                                                  int64_t endColumn, double minimumShare);
// Centred moving average of half-width halfWidth bins, shrinking at both ends.
std::vector<float> smoothed(std::span<const float> spectrum, int64_t halfWidth);
// The wall bin, searched from the top: a drop of at least minimumDrop dB across ±halfWidth bins with
// everything above staying more than margin dB below; nothing when there is none at or above lowestBin.
std::optional<int64_t> findWall(std::span<const float> spectrum, int64_t halfWidth, int64_t lowestBin,
                                float minimumDrop, float margin);
// Share of dead cells between 14 kHz and min(limitHz, 19.5 kHz, Nyquist), over the columns with a live
// reference band.
double spectralHoleRatio(const Spectrogram& spectrogram, double limitHz);
// Share of loud columns in which the band from 500 Hz to 4.5 kHz above cutoffHz (or to 50 Hz under Nyquist)
// stands at least 10 dB over its own quiet level (its 10th percentile over those columns) and over 16-bit
// dither (emptyBandLevel); 0 when that band is narrower than 200 Hz or no column is loud. A fixed filter (a resampler's) leaves that band as steady as the
// noise under it; a codec whose band changes from stretch to stretch (opening it while it has bits to spare)
// lets content through there now and then.
double wallCrossingShare(const Spectrogram& spectrogram, double cutoffHz);

struct SegmentAnalysis {
    std::optional<double> cutoff; // Hz, median wall of the segments
    double fraction = 0.0;        // share of analysed segments whose wall agrees with the median
    bool coversFile = false;      // no analysed segment has content above the median wall
    // Each segment with its span and listed wall; empty under 96 columns.
    std::vector<SegmentEvidence> segments;
};
// A segment's wall counts only when nothing steady lies above it: a lossy decoder leaves no more than the
// quantisation noise of its output there, while a recording that ends early keeps its noise bed.
SegmentAnalysis segmentAnalysis(const Spectrogram& spectrogram);

// Level, in one bin of the layout's spectrum, below which a band counts as empty: the noise of 16-bit
// dithered silence through a Hann window, with a margin for other windows and for averaging in dB.
float emptyBandLevel(const SpectrogramLayout& layout);

// Highest level of a result's average spectrum between fromHz and toHz at the given sample rate; nothing when
// the result carries no spectrum or the band holds no bin below Nyquist.
std::optional<double> highestLevel(const Result& result, double sampleRate, double fromHz, double toHz);

} // namespace tonaro::CutoffDetector
