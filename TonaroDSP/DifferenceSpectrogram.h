#pragma once

#include "TonaroDomain/ComparisonResult.h"
#include "TonaroDomain/Spectrogram.h"

#include <array>
#include <vector>

namespace tonaro::DifferenceSpectrogram {

// Lower edges of the summary bands in Hz; each band ends where the next begins, the last is open.
inline constexpr std::array<double, 6> bandEdges{0.0, 4000.0, 8000.0, 12000.0, 16000.0, 20000.0};

// first's level minus second's per cell, in dB, each level floored at ComparisonResult::levelFloor. The
// grid is that of the spectrogram with the lower sample rate (first's when equal): the other one's columns
// are matched by time across the same span and its levels read at the grid's bin frequencies by linear
// interpolation, so spectrograms of different rates and sizes compare over their common band.
Spectrogram between(const Spectrogram& first, const Spectrogram& second);

// The mean of the difference over every cell of each band, for the bands of bandEdges; a band that starts
// at or above `commonBandLimit` (Hz), or holds no bin of the grid, has no mean.
std::vector<ComparisonResult::BandDifference> bandSummary(const Spectrogram& difference,
                                                          double commonBandLimit);

} // namespace tonaro::DifferenceSpectrogram
