#pragma once

#include "TonaroDomain/LossyEstimate.h"
#include "TonaroDomain/SegmentEvidence.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonaro {

// The verdict on one file's real quality with the evidence it rests on.
struct QualityReport {
    enum class Confidence : int { low = 0, medium = 1, high = 2 };
    // The measurement a lossless file was judged lossy by, named in the verdict's evidence line: the cutoff's
    // wall itself, dead cells in the high band, a wall the content crosses now and then, a wall reached by a
    // flat band as a codec's low-pass is, or the same codec wall in every stretch of the file.
    enum class Finding { cutoff, spectralHoles, wallCrossing, flatTopWall, segmentWalls };

    // Tagged variant; only the payload fields of the current case are meaningful (the others stay at their
    // defaults, so field-wise equality is case-wise equality).
    class Verdict {
    public:
        enum class Case { fakeLossless, partiallyLossy, upsampled, lossy, lowSampleRate, lossless, inconclusive };

        static Verdict fakeLossless(LossyEstimate source);
        static Verdict partiallyLossy(LossyEstimate source, double fraction);
        static Verdict upsampled(double fromSampleRate);
        static Verdict lossy(LossyEstimate estimate, bool honest);
        static Verdict lowSampleRate(double sampleRate);
        static Verdict lossless() { return Verdict(Case::lossless); }
        static Verdict inconclusive() { return Verdict(Case::inconclusive); }

        Case verdictCase() const { return case_; }
        // The case's name as written in code ("fakeLossless").
        std::string caseName() const;
        // fakeLossless, partiallyLossy: the lossy source class; lossy: the estimate.
        LossyEstimate source() const { return estimate_; }
        LossyEstimate estimate() const { return estimate_; }
        double fraction() const { return fraction_; }        // partiallyLossy
        double fromSampleRate() const { return rate_; }      // upsampled
        double sampleRate() const { return rate_; }          // lowSampleRate
        bool honest() const { return honest_; }              // lossy

        friend bool operator==(const Verdict&, const Verdict&) = default;

    private:
        explicit Verdict(Case verdictCase) : case_(verdictCase) {}
        Case case_;
        LossyEstimate estimate_ = LossyEstimate::veryLow;
        double fraction_ = 0.0;
        double rate_ = 0.0;
        bool honest_ = false;
    };

    Verdict verdict = Verdict::inconclusive();
    Confidence confidence = Confidence::low;
    double cutoffFrequency = 0.0; // Hz; the knee frequency for an upsampled verdict
    double cutoffSteepness = 0.0; // dB
    std::optional<int64_t> effectiveBitDepth;
    std::optional<int64_t> declaredBitDepth;
    std::optional<int64_t> declaredBitrate; // bits per second
    std::string codecName;
    double sampleRate = 0.0;
    double spectralHoleRatio = 0.0; // 0…1, set after construction
    // 0…1, set after construction: share of loud moments in which content stands out above the cutoff, as a
    // codec's band does when it widens on some frames; a fixed filter lets nothing through there.
    double wallCrossingShare = 0.0;
    // From this share on, the crossings are a codec's and not the odd loud click.
    static constexpr double codecWallCrossingShare = 0.05;
    Finding finding = Finding::cutoff; // set after construction
    // The mixed-source analysis stretch by stretch, in time order (set after construction); empty for a file
    // too short to be cut into stretches.
    std::vector<SegmentEvidence> segments;

    QualityReport() = default;
    QualityReport(Verdict verdict, Confidence confidence, double cutoffFrequency, double cutoffSteepness,
                  std::optional<int64_t> effectiveBitDepth, std::optional<int64_t> declaredBitDepth,
                  std::optional<int64_t> declaredBitrate, std::string codecName, double sampleRate)
        : verdict(verdict), confidence(confidence), cutoffFrequency(cutoffFrequency),
          cutoffSteepness(cutoffSteepness), effectiveBitDepth(effectiveBitDepth),
          declaredBitDepth(declaredBitDepth), declaredBitrate(declaredBitrate), codecName(std::move(codecName)),
          sampleRate(sampleRate) {}

    // A declared sample width wider than the bits actually used (24-bit file carrying 16-bit audio).
    bool hasPaddedBits() const;
    bool contentCrossesWall() const { return wallCrossingShare >= codecWallCrossingShare; }
    // Shown by the library's "Sospechosos" filter.
    bool isSuspicious() const;

    friend bool operator==(const QualityReport&, const QualityReport&) = default;
};

std::optional<QualityReport::Confidence> confidenceFromRawValue(int raw);
inline int rawValue(QualityReport::Confidence confidence) { return static_cast<int>(confidence); }
// "low", "medium", "high".
std::string caseName(QualityReport::Confidence confidence);
// "cutoff", "spectralHoles", "wallCrossing", "flatTopWall", "segmentWalls"; and back, nullopt for any other name.
std::string caseName(QualityReport::Finding finding);
std::optional<QualityReport::Finding> findingNamed(std::string_view name);

} // namespace tonaro
