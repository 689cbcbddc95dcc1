/*
 * Subtracts one spectrogram from another cell by cell and condenses such a difference into a mean
 * per frequency band. between takes one input as the grid, pairs each grid column with a column of
 * the other input and reads that column directly when the layouts match, by interpolation
 * otherwise. bandSummary takes a finished difference and averages it as it stands, without
 * flooring again. Nothing is kept between calls.
 */
#include "TonaroDSP/DifferenceSpectrogram.h"

#include <algorithm>
#include <cmath>

namespace tonaro::DifferenceSpectrogram {

namespace {

// Two levels that both lie under the floor become equal, so silences of different depth give a
// difference of 0.
float floored(float level) {
    return std::max(level, ComparisonResult::levelFloor);
}

// The level of `spectrogram` in `column` at `frequency`, interpolated between the two nearest bins.
float levelAt(const Spectrogram& spectrogram, int64_t column, double frequency) {
    const SpectrogramLayout& layout = spectrogram.layout;
    if (layout.binCount < 2)
        return floored(spectrogram.value(column, 0));
    // With 1025 bins up to 24 kHz, 1000 Hz lands at 42.67: a third of bin 42 plus two thirds of
    // bin 43. The clamp holds frequencies past the last bin at that bin.
    const double position = std::clamp(frequency / layout.nyquistFrequency() * double(layout.binCount - 1),
                                       0.0, double(layout.binCount - 1));
    const auto lower = static_cast<int64_t>(std::floor(position));
    // At the last bin lower + 1 would run past the column; there the fraction is 0, so reading the
    // same bin twice changes nothing.
    const int64_t upper = std::min(lower + 1, layout.binCount - 1);
    const double fraction = position - double(lower);
    return static_cast<float>(floored(spectrogram.value(column, lower)) * (1.0 - fraction) +
                              floored(spectrogram.value(column, upper)) * fraction);
}

// The column of `other` covering the middle of column `column` of a grid with `columnCount` columns.
int64_t matchingColumn(int64_t column, int64_t columnCount, const Spectrogram& other) {
    const int64_t otherCount = other.layout.columnCount;
    // Column 1 of 4 has its middle at 1.5, which against 8 columns gives 1.5 · 8 / 4 = 3.
    const auto matched = static_cast<int64_t>(
        std::floor((double(column) + 0.5) * double(otherCount) / double(std::max<int64_t>(1, columnCount))));
    return std::clamp<int64_t>(matched, 0, std::max<int64_t>(0, otherCount - 1));
}

} // namespace

Spectrogram between(const Spectrogram& first, const Spectrogram& second) {
    // The lower rate has the lower Nyquist, so each grid frequency also exists in the other input.
    const bool firstIsGrid = first.layout.sampleRate <= second.layout.sampleRate;
    const Spectrogram& grid = firstIsGrid ? first : second;
    const Spectrogram& other = firstIsGrid ? second : first;
    const SpectrogramLayout& layout = grid.layout;
    const bool sameGrid = other.layout.sampleRate == layout.sampleRate &&
                          other.layout.binCount == layout.binCount &&
                          other.layout.columnCount == layout.columnCount;

    std::vector<float> values(size_t(layout.columnCount * layout.binCount));
    for (int64_t column = 0; column < layout.columnCount; ++column) {
        const int64_t otherColumn = sameGrid ? column : matchingColumn(column, layout.columnCount, other);
        for (int64_t bin = 0; bin < layout.binCount; ++bin) {
            const float gridLevel = floored(grid.value(column, bin));
            const float otherLevel = sameGrid ? floored(other.value(otherColumn, bin))
                                              : levelAt(other, otherColumn, layout.frequency(bin));
            // The subtraction turns round when second is the grid, so a positive value still means
            // first is louder.
            values[size_t(column * layout.binCount + bin)] =
                firstIsGrid ? gridLevel - otherLevel : otherLevel - gridLevel;
        }
    }
    return Spectrogram(layout, std::move(values));
}

std::vector<ComparisonResult::BandDifference> bandSummary(const Spectrogram& difference,
                                                          double commonBandLimit) {
    const SpectrogramLayout& layout = difference.layout;
    std::vector<ComparisonResult::BandDifference> bands;
    for (size_t band = 0; band < bandEdges.size(); ++band) {
        ComparisonResult::BandDifference summary;
        summary.lowerFrequency = bandEdges[band];
        if (band + 1 < bandEdges.size())
            summary.upperFrequency = bandEdges[band + 1];
        // A band past the limit is still appended, keeping the result's indices in step with
        // bandEdges.
        if (summary.lowerFrequency < commonBandLimit) {
            double total = 0.0;
            int64_t cells = 0;
            for (int64_t bin = 0; bin < layout.binCount; ++bin) {
                const double frequency = layout.frequency(bin);
                // A bin exactly at 4000 Hz counts only in the band starting there, while one
                // exactly at commonBandLimit is still included.
                if (frequency < summary.lowerFrequency || frequency > commonBandLimit ||
                    (summary.upperFrequency && frequency >= *summary.upperFrequency))
                    continue;
                for (int64_t column = 0; column < layout.columnCount; ++column)
                    total += difference.value(column, bin);
                cells += layout.columnCount;
            }
            if (cells > 0)
                summary.meanDifference = total / double(cells);
        }
        bands.push_back(summary);
    }
    return bands;
}

} // namespace tonaro::DifferenceSpectrogram
