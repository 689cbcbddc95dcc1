#include "TonaroDSP/QualityAnalyzer.h"

#include <algorithm>
#include <limits>

namespace tonaro::QualityAnalyzer {

namespace {

using Verdict = QualityReport::Verdict;
using Confidence = QualityReport::Confidence;

constexpr double lowSampleRateLimit = 43000.0;   // Hz: below this the cutoff rules do not apply
constexpr double highResolutionRate = 50000.0;   // Hz
constexpr double nearFullBandCutoff = 20850.0;   // Hz, for standard rates
constexpr double highestLossyWall = 20300.0;     // Hz
constexpr double upsampledCutoffLimit = 27000.0; // Hz
constexpr double kneeOf44100 = 23200.0;          // Hz: a knee up to here points at a 44.1 kHz source
constexpr double wallSteepness = 25.0;           // dB
constexpr double steepWallSteepness = 40.0;      // dB
constexpr double holeRatioLimit = 0.02;
constexpr double partialFractionLimit = 0.2;
constexpr double partialHighConfidenceFraction = 0.4;

} // namespace

Decision decide(const CutoffDetector::Result& r, const AudioFileInfo& info) {
    const double sr = info.sampleRate;
    const double f = r.frequency;
    const double nyquist = sr / 2.0;
    const bool fullBand = f >= nyquist - std::max(600.0, 0.03 * nyquist);
    const bool highResolution = sr > highResolutionRate;
    const bool nearFullBand = fullBand || (!highResolution && f >= nearFullBandCutoff);
    const bool wallLike = r.isWall || r.steepness >= wallSteepness;
    const bool holey = r.spectralHoleRatio >= holeRatioLimit;
    const bool partial = r.lossySegmentFraction >= partialFractionLimit && r.lossySegmentCutoff.has_value();
    auto partialDecision = [&] {
        return Decision{
            Verdict::partiallyLossy(lossyEstimateFromCutoff(*r.lossySegmentCutoff), r.lossySegmentFraction),
            r.lossySegmentFraction >= partialHighConfidenceFraction ? Confidence::high : Confidence::medium};
    };
    const LossyEstimate estimate = lossyEstimateFromCutoff(f);

    if (sr < lowSampleRateLimit)
        return {Verdict::lowSampleRate(sr), Confidence::high};

    if (!info.isLossless) {
        LossyEstimate measured = estimate;
        Confidence base = Confidence::medium;
        if (nearFullBand) {
            measured = LossyEstimate::veryHigh;
            base = Confidence::high;
        } else if (r.isWall || r.steepness >= wallSteepness) {
            base = Confidence::high;
        }
        if (!info.bitrate)
            return {Verdict::lossy(measured, true), Confidence::medium};
        // A mono stream needs about half the bit rate of stereo for the same quality.
        int64_t bitrate = *info.bitrate;
        if (info.channelCount == 1)
            bitrate = bitrate > std::numeric_limits<int64_t>::max() / 2 ? std::numeric_limits<int64_t>::max()
                                                                        : bitrate * 2;
        const int d = rawValue(lossyEstimateFromBitrate(bitrate)) - rawValue(measured);
        if (d >= 3)
            return {Verdict::lossy(measured, false), Confidence::high};
        if (d == 2)
            return {Verdict::lossy(measured, false), Confidence::low};
        return {Verdict::lossy(measured, true), base};
    }

    if (nearFullBand) {
        if (partial)
            return partialDecision();
        if (holey)
            return {Verdict::fakeLossless(LossyEstimate::veryHigh), Confidence::low};
        return {Verdict::lossless(), Confidence::high};
    }

    if (highResolution && f < upsampledCutoffLimit) {
        if (wallLike && f < highestLossyWall)
            return {Verdict::fakeLossless(estimate), Confidence::high};
        return {Verdict::upsampled(r.kneeFrequency <= kneeOf44100 ? 44100.0 : 48000.0),
                wallLike ? Confidence::high : Confidence::medium};
    }

    if (wallLike && f >= highestLossyWall)
        return {Verdict::fakeLossless(estimate), Confidence::low};
    if (wallLike)
        return {Verdict::fakeLossless(estimate),
                r.steepness >= steepWallSteepness ? Confidence::high : Confidence::medium};
    if (partial)
        return partialDecision();
    if (holey)
        return {Verdict::fakeLossless(estimate), Confidence::medium};
    if (highResolution)
        return {Verdict::lossless(), Confidence::medium};
    return {Verdict::inconclusive(), Confidence::low};
}

std::optional<QualityReport> analyze(const Spectrogram& spectrogram, const AudioFileInfo& info,
                                     std::optional<int64_t> effectiveBitDepth) {
    return analyze(CutoffDetector::detect(spectrogram), info, effectiveBitDepth);
}

std::optional<QualityReport> analyze(const std::optional<CutoffDetector::Result>& evidence,
                                     const AudioFileInfo& info, std::optional<int64_t> effectiveBitDepth) {
    if (!evidence)
        return std::nullopt;
    const Decision decision = decide(*evidence, info);
    const bool upsampled = decision.verdict.verdictCase() == Verdict::Case::upsampled;
    QualityReport report(decision.verdict, decision.confidence,
                         upsampled ? evidence->kneeFrequency : evidence->frequency, evidence->steepness,
                         info.isLossless ? effectiveBitDepth : std::nullopt, info.bitsPerSample, info.bitrate,
                         info.codecName, info.sampleRate);
    report.spectralHoleRatio = evidence->spectralHoleRatio;
    report.segments = evidence->segments;
    return report;
}

} // namespace tonaro::QualityAnalyzer
