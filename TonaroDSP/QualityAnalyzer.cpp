#include "TonaroDSP/QualityAnalyzer.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>
#include <string>

namespace tonaro::QualityAnalyzer {

namespace {

using Verdict = QualityReport::Verdict;
using Confidence = QualityReport::Confidence;
using Finding = QualityReport::Finding;

constexpr double lowSampleRateLimit = 43000.0;   // Hz: below this the cutoff rules do not apply
constexpr double highResolutionRate = 50000.0;   // Hz
constexpr double nearFullBandCutoff = 20850.0;   // Hz, for standard rates
constexpr double highestLossyWall = 20300.0;     // Hz
constexpr double upsampledCutoffLimit = 27000.0; // Hz
// Hz: a 44.1 kHz source holds nothing above 22.05 kHz, so its knee lies below that; the margin covers the
// spectrum's smoothing. A higher knee can only come from a 48 kHz source.
constexpr double kneeOf44100 = 22200.0;
constexpr double wallSteepness = 25.0;      // dB
constexpr double steepWallSteepness = 40.0; // dB
// dB: a codec's low-pass is flat almost to its wall (LAME's transition is about 500 Hz wide, AAC and Opus drop
// whole bands), so 750 Hz under it the level is within this of the band 2.5–4 kHz under it. A resampler's
// anti-alias filter at 90 % bandwidth or an analog roll-off starts sloping a kilohertz or more lower.
constexpr double codecShoulderDrop = 3.0;
constexpr double holeRatioLimit = 0.02;
// dB over a file's dither that still counts as empty above a source's Nyquist: the window's leakage from loud
// content just under it, up to 8 dB over 24-bit dither in a 192 kHz file upsampled from 44.1 kHz.
constexpr double sourceBandLeakage = 10.0;
constexpr double partialFractionLimit = 0.2;
constexpr double partialHighConfidenceFraction = 0.4;
constexpr double opusFullBand = 19800.0; // Hz: Opus keeps its full 20 kHz band at every usual music bit rate
// Hz: FFmpeg's AAC encoder cuts higher than an MP3 encoder of the same class (17.1–17.4 kHz at 128 kbit/s,
// astride the 17.2 kHz class boundary), so its cutoffs are read this much lower.
constexpr double aacCutoffOffset = 300.0;

enum class CodecFamily { other, aac, opus, mp2 };

CodecFamily codecFamily(const std::string& name) {
    std::string lower;
    for (char c : name)
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (lower == "aac" || lower.starts_with("aac "))
        return CodecFamily::aac;
    if (lower == "opus")
        return CodecFamily::opus;
    if (lower == "mp2")
        return CodecFamily::mp2;
    return CodecFamily::other;
}

// Whether a lossy stream's cutoff tells its bit rate: an MP2 encoder drops subbands by content more than by
// rate, Opus ends at its full band from low rates up, and a gentle roll-off short of the full band is the
// music's own.
bool cutoffTellsBitrate(CodecFamily family, double cutoff, bool wallLike, bool nearFullBand) {
    if (family == CodecFamily::mp2 || (family == CodecFamily::opus && cutoff >= opusFullBand))
        return false;
    return nearFullBand || wallLike;
}

// Whether the band from 1 to 4 kHz above a lower rate's Nyquist is empty, nowhere louder than the dither of the
// file's own sample width: a converter leaves nothing more there (its first kilohertz is left to the converter's
// transition), while a recording that ends gently keeps a faint but steady floor, and a 48 kHz source its content
// up to 24 kHz. Evidence without a spectrum counts as empty.
bool emptyAboveNyquistOf(double sourceRate, const CutoffDetector::Result& r, const AudioFileInfo& info) {
    const auto level =
        CutoffDetector::highestLevel(r, info.sampleRate, sourceRate / 2.0 + 1000.0, sourceRate / 2.0 + 4000.0);
    if (!level)
        return true;
    const int64_t bits = std::clamp<int64_t>(info.bitsPerSample.value_or(16), 16, 24);
    const SpectrogramLayout layout{1, static_cast<int64_t>(r.averageSpectrum.size()), info.sampleRate, 1.0};
    const double empty = CutoffDetector::emptyBandLevel(layout) - 6.02 * static_cast<double>(bits - 16) +
                         sourceBandLeakage;
    return *level <= empty;
}

// The rate a high-resolution file was upsampled from: the lower common rate above whose Nyquist nothing lies.
std::optional<double> upsamplingSource(const CutoffDetector::Result& r, const AudioFileInfo& info) {
    if (r.kneeFrequency <= kneeOf44100 && emptyAboveNyquistOf(44100.0, r, info))
        return 44100.0;
    if (emptyAboveNyquistOf(48000.0, r, info))
        return 48000.0;
    return std::nullopt;
}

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
    // A wall that content crosses now and then: a codec whose band changes from stretch to stretch (FFmpeg's AAC
    // at high rates opens it while it has bits to spare), where a resampler's filter lets nothing through. Only
    // a wall: music that thins out by itself near the top, with no filter there, lets its attacks through too.
    const bool crossedWall =
        !highResolution && wallLike && r.wallCrossingShare >= QualityReport::codecWallCrossingShare;
    const bool partial = r.lossySegmentFraction >= partialFractionLimit && r.lossySegmentCutoff.has_value();
    // Segment walls with nothing above them anywhere in the file: the whole file went through the codec, its
    // wall only blurred in the whole-file average by changing content.
    auto partialDecision = [&] {
        const LossyEstimate source = lossyEstimateFromCutoff(*r.lossySegmentCutoff);
        const Confidence confidence =
            r.lossySegmentFraction >= partialHighConfidenceFraction ? Confidence::high : Confidence::medium;
        if (r.lossySegmentsCoverFile)
            return Decision{Verdict::fakeLossless(source), confidence, Finding::segmentWalls};
        return Decision{Verdict::partiallyLossy(source, r.lossySegmentFraction), confidence};
    };
    const LossyEstimate estimate = lossyEstimateFromCutoff(f);

    if (sr < lowSampleRateLimit)
        return {Verdict::lowSampleRate(sr), Confidence::high};

    if (!info.isLossless) {
        const CodecFamily family = codecFamily(info.codecName);
        LossyEstimate measured =
            family == CodecFamily::aac ? lossyEstimateFromCutoff(f - aacCutoffOffset) : estimate;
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
        const LossyEstimate declared = lossyEstimateFromBitrate(bitrate);
        // Where the cutoff says nothing about the rate, the declared rate stands.
        if (!cutoffTellsBitrate(family, f, wallLike, nearFullBand))
            return {Verdict::lossy(declared, true), base};
        const int d = rawValue(declared) - rawValue(measured);
        if (d >= 3)
            return {Verdict::lossy(measured, false), Confidence::high};
        if (d == 2)
            return {Verdict::lossy(measured, false), Confidence::low};
        return {Verdict::lossy(measured, true), base};
    }

    if (nearFullBand) {
        if (partial)
            return partialDecision();
        if (crossedWall)
            return {Verdict::fakeLossless(LossyEstimate::veryHigh), Confidence::low, Finding::wallCrossing};
        if (holey)
            return {Verdict::fakeLossless(LossyEstimate::veryHigh), Confidence::low, Finding::spectralHoles};
        return {Verdict::lossless(), Confidence::high};
    }

    if (highResolution && f < upsampledCutoffLimit) {
        if (wallLike && f < highestLossyWall)
            return {Verdict::fakeLossless(estimate), Confidence::high};
        if (const auto source = upsamplingSource(r, info))
            return {Verdict::upsampled(*source), wallLike ? Confidence::high : Confidence::medium};
        // Faint but steady content above the Nyquist of every lower common rate: a recording that ends gently.
        return {Verdict::lossless(), Confidence::medium};
    }

    if (wallLike && f >= highestLossyWall) {
        // As high as a high-rate codec's wall; only a flat-topped one may be a codec's.
        if (r.shoulderDrop <= codecShoulderDrop)
            return {Verdict::fakeLossless(estimate), Confidence::low, Finding::flatTopWall};
    } else if (wallLike) {
        return {Verdict::fakeLossless(estimate),
                r.steepness >= steepWallSteepness ? Confidence::high : Confidence::medium};
    }
    if (partial)
        return partialDecision();
    if (holey)
        return {Verdict::fakeLossless(estimate), Confidence::medium, Finding::spectralHoles};
    if (crossedWall)
        return {Verdict::fakeLossless(estimate), Confidence::low, Finding::wallCrossing};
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
    report.wallCrossingShare = evidence->wallCrossingShare;
    report.finding = decision.finding;
    report.segments = evidence->segments;
    return report;
}

} // namespace tonaro::QualityAnalyzer
