#pragma once

#include "TonaroDomain/AudioFileInfo.h"
#include "TonaroDomain/QualityReport.h"
#include "TonaroDomain/Spectrogram.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tonaro {

// What comparing two audio files found: each file's facts and verdict, where the second sits against the
// first, whether they decode to the same samples, and how their levels differ over the time they share.
// "A" is the first file, "B" the second; every difference is A's level minus B's.
struct ComparisonResult {
    // One compared file.
    struct Side {
        AudioFileInfo info;
        std::optional<QualityReport> quality;
        int64_t decodedFrameCount = 0; // frames the decoder delivered, at the file's own rate

        friend bool operator==(const Side&, const Side&) = default;
    };

    // Where B's audio sits against A's.
    struct Alignment {
        // Whether the level envelopes and then the samples correlate above the alignment thresholds; when
        // not, the files are compared from their starts and the offset is 0.
        bool aligned = false;
        // A's frame n plays at the same moment as B's frame n + offsetFrames (counted at A's rate): positive
        // when B starts later, as a copy with silence added in front does.
        int64_t offsetFrames = 0;
        double offsetSeconds = 0.0;
        // Peak correlation coefficient of the two level envelopes at the found offset, −1…1; 0 when nothing
        // could be correlated (silence, or too little audio).
        double correlation = 0.0;
        // Correlation coefficient of the samples at the refined offset, −1…1 (negative for inverted
        // polarity); 0 when the envelopes did not correlate.
        double sampleCorrelation = 0.0;

        friend bool operator==(const Alignment&, const Alignment&) = default;
    };

    // The mean difference over one frequency band of the difference spectrogram.
    struct BandDifference {
        double lowerFrequency = 0.0;          // Hz, inclusive
        std::optional<double> upperFrequency; // Hz, exclusive; absent for the open top band
        std::optional<double> meanDifference; // dB; absent when the band lies above the common band

        friend bool operator==(const BandDifference&, const BandDifference&) = default;
    };

    // Levels below this (dB) count as this before subtracting, so a band one file lacks entirely shows as
    // its distance from the floor instead of as the builder's −200 dB marker.
    static constexpr float levelFloor = -120.0f;

    Side first;
    Side second;
    Alignment alignment;
    // Same channel count, same sample rate, same decoded length and every sample of every channel equal
    // bit for bit.
    bool bitIdentical = false;
    // Seconds of audio both files share after alignment.
    double overlapSeconds = 0.0;
    // The highest frequency both files can hold: the lower Nyquist frequency, in Hz. Levels above it are
    // not compared.
    double commonBandLimit = 0.0;
    // The sample rates differ: the file with the higher rate was resampled to the lower one and only the
    // common band is compared.
    bool sampleRatesDiffer = false;
    // A's level minus B's per cell, in dB, over the aligned overlap, at the lower of the two sample rates
    // (the other file's audio is resampled to it first). Levels are floored at levelFloor before
    // subtracting, so values lie within ±(40 − levelFloor) dB rather than in a level's range.
    Spectrogram difference;
    // 0–4, 4–8, 8–12, 12–16, 16–20 kHz and from 20 kHz up.
    std::vector<BandDifference> bands;

    friend bool operator==(const ComparisonResult&, const ComparisonResult&) = default;
};

} // namespace tonaro
