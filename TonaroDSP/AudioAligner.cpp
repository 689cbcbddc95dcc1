#include "TonaroDSP/AudioAligner.h"

#include "TonaroDSP/CrossCorrelation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace tonaro {

namespace {

// First sample of envelope block k.
int64_t blockStart(int64_t block, double sampleRate, int64_t sampleCount) {
    return std::min(sampleCount, static_cast<int64_t>(std::floor(static_cast<double>(block) * sampleRate /
                                                                 AudioAligner::envelopeRate)));
}

// Running sums for the correlation coefficient over any stretch of a sequence.
struct PrefixSums {
    std::vector<double> sum{0.0};
    std::vector<double> squares{0.0};

    explicit PrefixSums(std::span<const float> values) {
        sum.reserve(values.size() + 1);
        squares.reserve(values.size() + 1);
        for (const float value : values) {
            sum.push_back(sum.back() + value);
            squares.push_back(squares.back() + double(value) * value);
        }
    }
    double sumOver(int64_t begin, int64_t end) const { return sum[size_t(end)] - sum[size_t(begin)]; }
    double squaresOver(int64_t begin, int64_t end) const {
        return squares[size_t(end)] - squares[size_t(begin)];
    }
};

// The values minus their mean, which keeps the transform's sums small and exact enough.
std::vector<float> centred(std::vector<float> values) {
    if (values.empty())
        return values;
    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
    for (float& value : values)
        value = static_cast<float>(value - mean);
    return values;
}

struct CoarseOffset {
    int64_t blocks = 0;
    double correlation = 0.0;
    bool found = false;
};

CoarseOffset coarseOffset(const std::vector<float>& first, const std::vector<float>& second) {
    const auto firstCount = static_cast<int64_t>(first.size());
    const auto secondCount = static_cast<int64_t>(second.size());
    const auto maximumLag =
        static_cast<int64_t>(AudioAligner::maximumOffsetSeconds * AudioAligner::envelopeRate);
    const int64_t shorter = std::min(firstCount, secondCount);
    const int64_t minimumOverlap = std::max<int64_t>(
        2, std::min(shorter, std::max(static_cast<int64_t>(AudioAligner::minimumOverlapSeconds *
                                                           AudioAligner::envelopeRate),
                                      static_cast<int64_t>(std::ceil(AudioAligner::minimumOverlapFraction *
                                                                     double(shorter))))));
    const std::vector<double> products = CrossCorrelation::correlate(first, second, -maximumLag, maximumLag);
    const PrefixSums firstSums(first);
    const PrefixSums secondSums(second);

    CoarseOffset best;
    for (int64_t lag = -maximumLag; lag <= maximumLag; ++lag) {
        const int64_t begin = std::max<int64_t>(0, -lag);
        const int64_t end = std::min(firstCount, secondCount - lag);
        const int64_t count = end - begin;
        if (count < minimumOverlap)
            continue;
        const double n = double(count);
        const double sumA = firstSums.sumOver(begin, end);
        const double sumB = secondSums.sumOver(begin + lag, end + lag);
        const double varianceA = firstSums.squaresOver(begin, end) - sumA * sumA / n;
        const double varianceB = secondSums.squaresOver(begin + lag, end + lag) - sumB * sumB / n;
        // A flat envelope (steady tone, silence) has nothing to line up; a fraction of a dB² per block
        // is rounding, not signal.
        if (varianceA <= 1e-3 * n || varianceB <= 1e-3 * n)
            continue;
        const double covariance = products[size_t(lag + maximumLag)] - sumA * sumB / n;
        const double correlation = covariance / std::sqrt(varianceA * varianceB);
        // Equal scores keep the offset nearer zero.
        const bool better = !best.found || correlation > best.correlation + 1e-9 ||
                            (correlation > best.correlation - 1e-9 && std::abs(lag) < std::abs(best.blocks));
        if (better)
            best = {lag, correlation, true};
    }
    return best;
}

// second read at the first recording's rate, `count` samples from first-rate position `start` (which may
// be negative); zeros outside it.
std::vector<float> resampledStretch(std::span<const float> second, double ratio, int64_t start,
                                    int64_t count) {
    std::vector<float> out(size_t(std::max<int64_t>(0, count)), 0.0f);
    const auto length = static_cast<int64_t>(second.size());
    for (int64_t j = 0; j < count; ++j) {
        const double position = double(start + j) * ratio;
        const auto index = static_cast<int64_t>(std::floor(position));
        if (index < 0 || index >= length)
            continue;
        const double fraction = position - double(index);
        const float next = index + 1 < length ? second[size_t(index + 1)] : 0.0f;
        out[size_t(j)] = static_cast<float>(second[size_t(index)] * (1.0 - fraction) + next * fraction);
    }
    return out;
}

} // namespace

std::vector<float> AudioAligner::levelEnvelope(std::span<const float> samples, double sampleRate) {
    const auto count = static_cast<int64_t>(samples.size());
    const auto blocks = static_cast<int64_t>(std::ceil(double(count) * envelopeRate / sampleRate));
    std::vector<float> envelope;
    envelope.reserve(size_t(blocks));
    for (int64_t block = 0; block < blocks; ++block) {
        const int64_t begin = blockStart(block, sampleRate, count);
        const int64_t end = blockStart(block + 1, sampleRate, count);
        double energy = 0.0;
        for (int64_t i = begin; i < end; ++i)
            energy += double(samples[size_t(i)]) * samples[size_t(i)];
        const double meanSquare = end > begin ? energy / double(end - begin) : 0.0;
        envelope.push_back(
            static_cast<float>(std::max(envelopeFloor, 10.0 * std::log10(meanSquare + 1e-300))));
    }
    return envelope;
}

AudioAligner::Result AudioAligner::align(std::span<const float> first, double firstRate,
                                         std::span<const float> second, double secondRate) {
    const std::vector<float> firstEnvelope = levelEnvelope(first, firstRate);
    const CoarseOffset coarse =
        coarseOffset(centred(firstEnvelope), centred(levelEnvelope(second, secondRate)));
    if (!coarse.found || coarse.correlation < correlationThreshold)
        return {false, 0, coarse.found ? coarse.correlation : 0.0, 0.0};

    // The coarse offset is good to a block or so; search three blocks either side of it.
    const auto coarseFrames =
        static_cast<int64_t>(std::llround(double(coarse.blocks) * firstRate / envelopeRate));
    const auto reach = static_cast<int64_t>(std::ceil(3.0 * firstRate / envelopeRate));
    const double ratio = secondRate / firstRate; // second-rate samples per first-rate sample
    const auto firstCount = static_cast<int64_t>(first.size());
    const auto secondInFirstFrames = static_cast<int64_t>(std::floor(double(second.size()) / ratio));

    // The loudest block of the first recording that the second one also covers, as the middle of the
    // stretch: loud audio correlates sharply, silence not at all.
    const int64_t overlapBegin = std::max<int64_t>(0, -coarseFrames);
    const int64_t overlapEnd = std::min(firstCount, secondInFirstFrames - coarseFrames);
    if (overlapEnd <= overlapBegin)
        return {false, 0, coarse.correlation, 0.0};
    int64_t loudest = overlapBegin;
    float loudestLevel = -std::numeric_limits<float>::infinity();
    for (size_t block = 0; block < firstEnvelope.size(); ++block) {
        const int64_t at = blockStart(int64_t(block), firstRate, firstCount);
        if (at >= overlapBegin && at < overlapEnd && firstEnvelope[block] > loudestLevel) {
            loudestLevel = firstEnvelope[block];
            loudest = at;
        }
    }
    const int64_t length = std::min(refinementLength, overlapEnd - overlapBegin);
    const int64_t start = std::clamp(loudest - length / 2, overlapBegin, overlapEnd - length);
    const std::span<const float> stretch = first.subspan(size_t(start), size_t(length));
    const int64_t secondStart = start + coarseFrames - reach;
    const std::vector<float> candidates = resampledStretch(second, ratio, secondStart, length + 2 * reach);

    // Each shift scored by its correlation coefficient with the candidate stretch it meets, so that the
    // exact copy scores highest (Cauchy–Schwarz) wherever the candidate gets louder; by its size, so that a
    // copy with inverted polarity lines up too.
    const std::vector<double> products = CrossCorrelation::correlate(stretch, candidates, 0, 2 * reach);
    const PrefixSums candidateSums(candidates);
    const double stretchEnergy = PrefixSums(stretch).squaresOver(0, length);
    int64_t bestShift = reach;
    double bestScore = 0.0;
    for (int64_t shift = 0; shift <= 2 * reach; ++shift) {
        const double energy = candidateSums.squaresOver(shift, shift + length) * stretchEnergy;
        if (!(energy > 0.0))
            continue;
        const double score = products[size_t(shift)] / std::sqrt(energy);
        if (std::abs(score) > std::abs(bestScore)) {
            bestScore = score;
            bestShift = shift;
        }
    }
    // Envelopes can match by chance; the waveforms of unrelated audio cannot.
    if (std::abs(bestScore) < sampleCorrelationThreshold)
        return {false, 0, coarse.correlation, bestScore};
    return {true, coarseFrames - reach + bestShift, coarse.correlation, bestScore};
}

} // namespace tonaro
