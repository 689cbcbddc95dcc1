/*
 * Estimates where a recording's spectrum ends and gathers evidence about how it ends, from a
 * spectrogram of dB levels stored column after column. detect averages the loud columns, smooths
 * the result and searches it from the top for a wall, falling back to a level threshold when there
 * is none. The measurements that follow are taken around that cutoff: some read the smoothed
 * average, while the hole, crossing and segment measures go back to the individual columns.
 * Segments repeat the averaging and wall search on slices of the duration, which shows whether the
 * limit holds throughout.
 */
#include "TonaroDSP/CutoffDetector.h"

#include <algorithm>
#include <cmath>

namespace tonaro::CutoffDetector {

namespace {

constexpr float loudColumnThreshold =
    -75.0f; // dB: a column whose peak is not above this is treated as silence
// Stands in where there is nothing to measure. It lies below quietPeak, so a spectrogram without a
// loud column ends in detect with no result.
constexpr float silenceFloor = -200.0f;
constexpr float quietPeak = -100.0f; // dB: a smoothed average peaking no higher than this gives no result
// For example, -20 dB gives exp(-4.605) = 0.01.
constexpr float decibelToNeper = 0.230258509f; // ln(10) / 10: exp(x · this) is the power of x dB

// Element at index count / 2 of the sorted values (the upper median for even counts). Reorders the values in
// place, which spares a copy per spectrogram column.
float median(std::span<float> values) {
    auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Works on its own copy, so the caller's order survives. The values must not be empty; an even
// count gives the upper middle, so 16000 and 17000 give 17000.
double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The bin count is tested first because it is the divisor later on. Dividing the stored size,
// rather than multiplying the two counts, cannot overflow on absurd dimensions.
bool isWellFormed(const Spectrogram& spectrogram) {
    const auto& layout = spectrogram.layout;
    return layout.binCount >= 9 && layout.columnCount >= 1 && layout.sampleRate > 0.0 &&
           static_cast<int64_t>(spectrogram.values.size()) / layout.binCount >= layout.columnCount;
}

} // namespace

// Mean dB level per bin over the loud columns in firstColumn up to, but not including, endColumn,
// after clamping to the spectrogram. Silent columns are left out so that pauses do not pull the
// average down.
std::optional<std::vector<float>> averageSpectrum(const Spectrogram& spectrogram, int64_t firstColumn,
                                                  int64_t endColumn, double minimumShare) {
    const int64_t bins = spectrogram.layout.binCount;
    firstColumn = std::max<int64_t>(firstColumn, 0);
    endColumn = std::min(endColumn, spectrogram.layout.columnCount);
    if (bins < 1 || firstColumn >= endColumn ||
        static_cast<int64_t>(spectrogram.values.size()) < endColumn * bins)
        return std::nullopt;
    std::vector<float> sum(static_cast<size_t>(bins), 0.0f);
    int64_t loud = 0;
    for (int64_t c = firstColumn; c < endColumn; ++c) {
        const float* column = spectrogram.values.data() + c * bins;
        const float peak = *std::max_element(column, column + bins);
        // Written as a negation so that a NaN peak is skipped too.
        if (!(peak > loudColumnThreshold))
            continue;
        for (int64_t b = 0; b < bins; ++b)
            sum[static_cast<size_t>(b)] += column[b];
        ++loud;
    }
    // The share is taken of the clamped range: 48 columns at 0.5 need 24 loud ones. The separate
    // zero test protects the division below when the share is 0.
    if (loud == 0 || static_cast<double>(loud) < minimumShare * static_cast<double>(endColumn - firstColumn))
        return std::nullopt;
    const float scale = 1.0f / static_cast<float>(loud);
    for (float& value : sum)
        value *= scale;
    return sum;
}

// Moving average over up to 2 · halfWidth + 1 bins. Prefix sums make the cost independent of the
// width. At the ends the window shrinks and the divisor with it: with halfWidth 2, bin 0 averages
// bins 0 to 2.
std::vector<float> smoothed(std::span<const float> spectrum, int64_t halfWidth) {
    std::vector<float> result(spectrum.begin(), spectrum.end());
    const auto count = static_cast<int64_t>(spectrum.size());
    if (halfWidth <= 0 || count < 2)
        return result;
    std::vector<float> prefix(static_cast<size_t>(count) + 1, 0.0f);
    for (int64_t i = 0; i < count; ++i)
        prefix[static_cast<size_t>(i) + 1] =
            prefix[static_cast<size_t>(i)] + spectrum[static_cast<size_t>(i)];
    for (int64_t i = 0; i < count; ++i) {
        const int64_t lo = std::max<int64_t>(0, i - halfWidth);
        const int64_t hi = std::min(count - 1, i + halfWidth);
        result[static_cast<size_t>(i)] =
            (prefix[static_cast<size_t>(hi) + 1] - prefix[static_cast<size_t>(lo)]) /
            static_cast<float>(hi - lo + 1);
    }
    return result;
}

// Finds the highest bin region where the level falls by minimumDrop across 2 · halfWidth bins and
// stays down: the level before the fall must also exceed everything after it by more than margin.
// Returns nothing when no bin qualifies or the spectrum is too short.
std::optional<int64_t> findWall(std::span<const float> s, int64_t halfWidth, int64_t lowestBin,
                                float minimumDrop, float margin) {
    const auto count = static_cast<int64_t>(s.size());
    const int64_t D = halfWidth;
    if (D < 1)
        return std::nullopt;
    // These limits keep j - D and j + D inside the spectrum for each drop taken below. With 1025
    // bins and D = 23 the search starts at bin 1001.
    const int64_t d = std::max(lowestBin, D);
    const int64_t i0 = count - 1 - D;
    if (d >= i0)
        return std::nullopt;
    // suffixMax[k] is the loudest level from bin k to the top, so the margin test needs one lookup
    // per candidate.
    std::vector<float> suffixMax(static_cast<size_t>(count));
    suffixMax[static_cast<size_t>(count - 1)] = s[static_cast<size_t>(count - 1)];
    for (int64_t k = count - 2; k >= 0; --k)
        suffixMax[static_cast<size_t>(k)] =
            std::max(s[static_cast<size_t>(k)], suffixMax[static_cast<size_t>(k) + 1]);
    auto drop = [&](int64_t j) { return s[static_cast<size_t>(j - D)] - s[static_cast<size_t>(j + D)]; };

    std::optional<int64_t> found;
    for (int64_t i = i0; i >= d; --i) {
        if (drop(i) >= minimumDrop &&
            s[static_cast<size_t>(i - D)] - margin > suffixMax[static_cast<size_t>(i + D)]) {
            found = i;
            break;
        }
    }
    if (!found)
        return std::nullopt;
    // Centre the wall on the plateau of near-maximal drops just below the first hit.
    const int64_t i = *found;
    // The downward scan hits the upper edge of the plateau first. For a sheer step between bins 99
    // and 100 with D = 10, drops are full for bins 90 to 109; the scan stops at 109, this range
    // starts at 89, and the centre comes out as 99.
    const int64_t from = std::max(d, i - 2 * D);
    float highest = drop(from);
    for (int64_t j = from; j <= i; ++j)
        highest = std::max(highest, drop(j));
    int64_t first = -1;
    int64_t last = -1;
    for (int64_t j = from; j <= i; ++j) {
        // The 0.5 dB allowance keeps small ripples from narrowing the plateau. The highest drop
        // passes its own test, so first and last are set.
        if (drop(j) >= highest - 0.5f) {
            if (first < 0)
                first = j;
            last = j;
        }
    }
    return (first + last) / 2;
}

// Share of bins between 14 kHz and the limit that lie more than 25 dB under their own column's
// median for that band. Columns with a median of -70 dB or less between 2 and 8 kHz are left out.
double spectralHoleRatio(const Spectrogram& spectrogram, double limitHz) {
    const auto& layout = spectrogram.layout;
    const double nyquist = layout.nyquistFrequency();
    // The band never reaches past 19.5 kHz or Nyquist. A band narrower than 1 kHz gives 0: a limit
    // of 15400 Hz leaves 1400 Hz to examine, while 14800 Hz leaves too little.
    const double upper = limitHz < 19500.0 ? std::min(nyquist, limitHz) : std::min(nyquist, 19500.0);
    if (!(upper - 14000.0 >= 1000.0))
        return 0.0;
    const int64_t bins = layout.binCount;
    if (bins < 1 || static_cast<int64_t>(spectrogram.values.size()) < layout.columnCount * bins)
        return 0.0;
    const int64_t bandLow = layout.bin(14000.0);
    const int64_t bandHigh = layout.bin(upper);
    const int64_t referenceLow = layout.bin(2000.0);
    const int64_t referenceHigh = layout.bin(8000.0);
    int64_t holes = 0;
    int64_t total = 0;
    std::vector<float> scratch;
    for (int64_t c = 0; c < layout.columnCount; ++c) {
        const float* column = spectrogram.values.data() + c * bins;
        scratch.assign(column + referenceLow, column + referenceHigh + 1);
        if (!(median(scratch) > -70.0f))
            continue;
        // median reorders what it is given, so it gets a copy; the column must keep its bin order
        // for the count below.
        scratch.assign(column + bandLow, column + bandHigh + 1);
        const float deadLevel = median(scratch) - 25.0f;
        for (int64_t b = bandLow; b <= bandHigh; ++b) {
            if (column[b] < deadLevel)
                ++holes;
        }
        total += bandHigh - bandLow + 1;
    }
    return total > 0 ? static_cast<double>(holes) / static_cast<double>(total) : 0.0;
}

// Share of loud columns in which the band above the cutoff rises clearly over its usual quiet
// level, meaning that sound passes the wall at those moments.
double wallCrossingShare(const Spectrogram& spectrogram, double cutoffHz) {
    const auto& layout = spectrogram.layout;
    const int64_t bins = layout.binCount;
    if (!isWellFormed(spectrogram))
        return 0.0;
    const double from = cutoffHz + 500.0;
    // At 44.1 kHz a cutoff of 16000 Hz examines 16500 to 20500 Hz. A cutoff of 21400 Hz leaves
    // only 21900 to 22000 Hz, under the 200 Hz minimum, and gives 0.
    const double to = std::min(layout.nyquistFrequency() - 50.0, from + 4000.0);
    if (!(to - from >= 200.0))
        return 0.0;
    const int64_t first = layout.bin(from);
    const int64_t last = layout.bin(to);
    // The band's level per loud column, averaged in power: a burst in a few bins counts in full.
    std::vector<float> levels;
    for (int64_t c = 0; c < layout.columnCount; ++c) {
        const float* column = spectrogram.values.data() + c * bins;
        if (!(*std::max_element(column, column + bins) > loudColumnThreshold))
            continue;
        float power = 0.0f;
        for (int64_t b = first; b <= last; ++b)
            power += std::exp(decibelToNeper * column[b]);
        levels.push_back(10.0f * std::log10(power / static_cast<float>(last - first + 1)));
    }
    if (levels.empty())
        return 0.0;
    std::vector<float> sorted = levels;
    // The level near the tenth percentile serves as the band's quiet level, so occasional bursts
    // do not raise it. With fewer than ten loud columns it is the minimum.
    auto tenth = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 10);
    std::nth_element(sorted.begin(), tenth, sorted.end());
    // Louder than 16-bit dither too: under a 24-bit file's lower floor, a resampler's stopband leakage of loud
    // moments may show, but it stays far under anything a codec lets through.
    const float crossingLevel = std::max(*tenth + 10.0f, emptyBandLevel(layout));
    const auto crossing = std::count_if(levels.begin(), levels.end(),
                                        [&](float level) { return level >= crossingLevel; });
    return static_cast<double>(crossing) / static_cast<double>(levels.size());
}

float emptyBandLevel(const SpectrogramLayout& layout) {
    // TPDF-dithered 16-bit quantisation has a noise power of LSB²/4 (LSB = 2^-15). Against the 0 dB reference
    // of a full-scale sine, white noise of power p reads 10·log10(4·p·Σw²/(Σw)²) per bin, and Σw²/(Σw)² is
    // 1.5 / N for a Hann window of N points: about −122 dB at 2048 points.
    const double points = std::max(2.0, 2.0 * static_cast<double>(layout.binCount - 1));
    const double lsb = 1.0 / 32768.0;
    const double floor = 10.0 * std::log10(4.0 * (lsb * lsb / 4.0) * 1.5 / points);
    // The 6 dB on top allow for levels scattering around the computed noise floor.
    return static_cast<float>(floor + 6.0);
}

// Loudest level of the smoothed spectrum between two frequencies. sampleRate must be that of the
// analysed spectrogram, or the bins map to wrong frequencies. A range that starts at or above
// Nyquist, or is reversed, gives nothing.
std::optional<double> highestLevel(const Result& result, double sampleRate, double fromHz, double toHz) {
    const auto bins = static_cast<int64_t>(result.averageSpectrum.size());
    const double nyquist = sampleRate * 0.5;
    if (bins < 2 || !(nyquist > 0.0) || !(fromHz < nyquist))
        return std::nullopt;
    // A throwaway layout, needed only for its frequency-to-bin mapping.
    const SpectrogramLayout layout{1, bins, sampleRate, 1.0};
    const int64_t first = layout.bin(std::max(0.0, fromHz));
    const int64_t last = layout.bin(std::min(toHz, nyquist));
    if (last < first)
        return std::nullopt;
    const auto begin = result.averageSpectrum.begin();
    return *std::max_element(begin + first, begin + last + 1);
}

// Searches each slice of the duration for its own wall, then reports the median wall, the share of
// slices agreeing with it and whether the slices are empty above it. Under 96 columns, too few for
// two slices, the result is a default one.
SegmentAnalysis segmentAnalysis(const Spectrogram& spectrogram) {
    const auto& layout = spectrogram.layout;
    const int64_t columns = layout.columnCount;
    if (columns < 96)
        return {};
    // Each slice has at least 48 columns: 500 columns give 10 slices, and 768 or more give 16.
    const int64_t segments = columns > 767 ? 16 : columns / 48;
    const int64_t bins = layout.binCount;
    const double nyquist = layout.nyquistFrequency();
    const int64_t smoothing = std::max<int64_t>(1, layout.bin(150.0));
    const int64_t halfWidth = std::max<int64_t>(1, layout.bin(500.0));
    const int64_t lowest = layout.bin(8000.0);
    const float empty = emptyBandLevel(layout);
    // Median level of s from bin `from` to the top (the empty level when the range is empty).
    std::vector<float> scratch;
    auto levelFrom = [&](const std::vector<float>& s, int64_t from) {
        from = std::clamp<int64_t>(from, 0, bins);
        // silenceFloor lies under the empty level, so a range starting beyond the top bin counts
        // as empty.
        if (from >= bins)
            return silenceFloor;
        scratch.assign(s.begin() + from, s.end());
        return median(scratch);
    };
    std::vector<std::vector<float>> analysedSpectra;
    std::vector<double> walls;
    std::vector<SegmentEvidence> evidence;
    // Column c spans c / columns … (c + 1) / columns of the duration.
    auto timeOf = [&](int64_t column) {
        return static_cast<double>(column) / static_cast<double>(columns) * layout.duration;
    };
    for (int64_t i = 0; i < segments; ++i) {
        // Neighbouring slices share this rounded boundary, so no column is skipped or counted
        // twice. With 1000 columns they are 62 or 63 wide.
        const int64_t first = i * columns / segments;
        const int64_t end = (i + 1) * columns / segments;
        // Added before the tests below, so slices that are too quiet or have no wall still appear
        // in the evidence with their times.
        SegmentEvidence& segment = evidence.emplace_back();
        segment.startTime = timeOf(first);
        segment.endTime = timeOf(end);
        auto average = averageSpectrum(spectrogram, first, end, 0.5);
        if (!average)
            continue;
        segment.isAnalysed = true;
        analysedSpectra.push_back(smoothed(*average, smoothing));
        const std::vector<float>& s = analysedSpectra.back();
        // The drop and margin are lower than in detect, but the next test also requires the range
        // above the wall to be empty.
        auto wall = findWall(s, halfWidth, lowest, 15.0f, 14.0f);
        if (!wall || levelFrom(s, *wall + halfWidth) > empty)
            continue;
        const double frequency =
            bins < 2 ? 0.0 : static_cast<double>(*wall) / static_cast<double>(bins - 1) * nyquist;
        // Walls this high are a lossless encoder's or the recording's own band limit, not a lossy codec's.
        if (frequency < 20300.0) {
            walls.push_back(frequency);
            segment.wallFrequency = frequency;
        }
    }
    const auto analysed = static_cast<int64_t>(analysedSpectra.size());
    if (analysed == 0 || walls.empty())
        return {std::nullopt, 0.0, false, std::move(evidence)};
    const double cutoff = medianOf(walls);
    // Slices without a wall still count in the divisor: 10 analysed slices with 8 walls, 7 of them
    // within 400 Hz of the median, give 0.7.
    const auto agreeing = std::count_if(
        walls.begin(), walls.end(), [&](double frequency) { return std::abs(frequency - cutoff) <= 400.0; });
    const int64_t above = layout.bin(cutoff + 500.0);
    // Tests each analysed slice, including those without a wall. One slice with content above the
    // common cutoff is enough to make this false.
    const bool coversFile =
        std::none_of(analysedSpectra.begin(), analysedSpectra.end(),
                     [&](const std::vector<float>& s) { return levelFrom(s, above) > empty; });
    return {cutoff, static_cast<double>(agreeing) / static_cast<double>(analysed), coversFile, std::move(evidence)};
}

// Validates the layout before anything else, since later steps divide by binCount - 1 and index
// columns directly. Returns nothing for a malformed or practically silent spectrogram.
std::optional<Result> detect(const Spectrogram& spectrogram) {
    if (!isWellFormed(spectrogram))
        return std::nullopt;
    const auto& layout = spectrogram.layout;
    const int64_t n = layout.binCount;
    const double nyquist = layout.nyquistFrequency();

    auto average = averageSpectrum(spectrogram, 0, layout.columnCount, 0.0);
    if (!average)
        average = std::vector<float>(static_cast<size_t>(n), silenceFloor);
    const std::vector<float> s = smoothed(*average, std::max<int64_t>(1, layout.bin(150.0)));
    auto at = [&](int64_t k) { return s[static_cast<size_t>(k)]; };

    const float peak = *std::max_element(s.begin(), s.end());
    if (!(peak > quietPeak))
        return std::nullopt;

    const int64_t D = std::max<int64_t>(1, layout.bin(500.0));
    Result result;
    int64_t c = 0;
    if (auto wall = findWall(s, D, layout.bin(8000.0), 25.0f, 20.0f)) {
        c = *wall;
        result.isWall = true;
    } else {
        // No wall: the cutoff is the highest bin still within 90 dB of the peak (and above −118 dB).
        const float threshold = std::max(peak - 90.0f, -118.0f);
        for (int64_t k = n - 1; k >= 1; --k) {
            if (at(k) >= threshold) {
                c = k;
                break;
            }
        }
    }
    // Both ends are clamped, so near the edges of the spectrum the drop spans fewer than 2 · D
    // bins.
    result.steepness = at(std::max<int64_t>(0, c - D)) - at(std::min(n - 1, c + D));

    // Knee: walk down from the cutoff while the level is more than 12 dB under the median of the band 4–8 kHz
    // below.
    const int64_t lo = std::max<int64_t>(0, c - layout.bin(4000.0));
    int64_t knee = c;
    if (lo < c) {
        // For a cutoff at 16 kHz the reference is the median of 8 to 12 kHz. If that is -40 dB,
        // the knee is the first bin downwards at -52 dB or louder, and no lower than 12 kHz.
        const int64_t referenceLow = std::max<int64_t>(0, c - layout.bin(8000.0));
        std::vector<float> band(s.begin() + referenceLow, s.begin() + lo + 1);
        const float reference = median(band);
        while (knee > lo && at(knee) < reference - 12.0f)
            --knee;
    }
    result.frequency = nyquist * static_cast<double>(c) / static_cast<double>(n - 1);
    result.kneeFrequency = nyquist * static_cast<double>(knee) / static_cast<double>(n - 1);

    // Clamped to the last bin, so the mean below covers at least one bin and its divisor is never
    // zero.
    const int64_t above = std::min(n - 1, c + D);
    float sum = 0.0f;
    for (int64_t k = above; k < n; ++k)
        sum += at(k);
    result.levelAboveCutoff = static_cast<double>(sum) / static_cast<double>(n - above);

    // Mean of s over [fromHz, toHz] (clamped to the spectrum).
    auto meanOver = [&](double fromHz, double toHz) {
        const int64_t first = layout.bin(std::max(0.0, fromHz));
        const int64_t last = std::max(first, layout.bin(std::max(0.0, toHz)));
        double sum = 0.0;
        for (int64_t k = first; k <= last; ++k)
            sum += at(k);
        return sum / static_cast<double>(last - first + 1);
    };
    // Positive when the level already sags before the cutoff. For 16 kHz it compares 12000 to
    // 13500 Hz with 15125 to 15375 Hz.
    result.shoulderDrop = meanOver(result.frequency - 4000.0, result.frequency - 2500.0) -
                          meanOver(result.frequency - 875.0, result.frequency - 625.0);

    // Stopping 600 Hz short keeps the falling edge from being counted as holes. Cutoffs under
    // 15600 Hz leave less than 1 kHz of band and give 0.
    result.spectralHoleRatio = spectralHoleRatio(spectrogram, result.frequency - 600.0);
    result.wallCrossingShare = wallCrossingShare(spectrogram, result.frequency);
    SegmentAnalysis segments = segmentAnalysis(spectrogram);
    result.lossySegmentCutoff = segments.cutoff;
    result.lossySegmentFraction = segments.fraction;
    result.lossySegmentsCoverFile = segments.coversFile;
    result.segments = std::move(segments.segments);
    // The smoothed curve is stored, not the raw average, so highestLevel reads the same levels the
    // cutoff was found on.
    result.averageSpectrum = s;
    return result;
}

} // namespace tonaro::CutoffDetector
