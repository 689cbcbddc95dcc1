/*
 * Builds the tagged verdicts of a quality report, derives two yes-or-no answers from a finished
 * report and translates its enums to and from names and integers. A factory here picks the case
 * through the private constructor and then sets just that case's payload, leaving the rest at
 * their defaults so that equality stays meaningful. isSuspicious decides by the verdict's case and
 * turns to hasPaddedBits only for a lossless verdict. findingNamed searches through caseName, so
 * the two directions share one set of spellings.
 */
#include "TonaroDomain/QualityReport.h"

namespace tonaro {

using Verdict = QualityReport::Verdict;

Verdict Verdict::fakeLossless(LossyEstimate source) {
    Verdict verdict(Case::fakeLossless);
    verdict.estimate_ = source;
    return verdict;
}

Verdict Verdict::partiallyLossy(LossyEstimate source, double fraction) {
    Verdict verdict(Case::partiallyLossy);
    verdict.estimate_ = source;
    verdict.fraction_ = fraction;
    return verdict;
}

Verdict Verdict::upsampled(double fromSampleRate) {
    Verdict verdict(Case::upsampled);
    verdict.rate_ = fromSampleRate;
    return verdict;
}

// The flag has no effect on the case itself; isSuspicious reads it back to tell an openly lossy
// file from one that is not.
Verdict Verdict::lossy(LossyEstimate estimate, bool honest) {
    Verdict verdict(Case::lossy);
    verdict.estimate_ = estimate;
    verdict.honest_ = honest;
    return verdict;
}

Verdict Verdict::lowSampleRate(double sampleRate) {
    Verdict verdict(Case::lowSampleRate);
    verdict.rate_ = sampleRate;
    return verdict;
}

std::string Verdict::caseName() const {
    switch (case_) {
    case Case::fakeLossless:
        return "fakeLossless";
    case Case::partiallyLossy:
        return "partiallyLossy";
    case Case::upsampled:
        return "upsampled";
    case Case::lossy:
        return "lossy";
    case Case::lowSampleRate:
        return "lowSampleRate";
    case Case::lossless:
        return "lossless";
    case Case::inconclusive:
        return "inconclusive";
    }
    return "";
}

// Both depths must be known: a missing one gives false, not a guess. 16 effective bits in a
// declared 24 count as padded, 24 in 24 do not.
bool QualityReport::hasPaddedBits() const {
    return effectiveBitDepth && declaredBitDepth && *effectiveBitDepth < *declaredBitDepth;
}

bool QualityReport::isSuspicious() const {
    switch (verdict.verdictCase()) {
    case Verdict::Case::fakeLossless:
    case Verdict::Case::partiallyLossy:
    case Verdict::Case::upsampled:
    case Verdict::Case::lowSampleRate:
        return true;
    case Verdict::Case::lossy:
        return !verdict.honest();
    // A lossless verdict can still be suspicious, through its sample width alone.
    case Verdict::Case::lossless:
        return hasPaddedBits();
    case Verdict::Case::inconclusive:
        return false;
    }
    return false;
}

// The bounds are checked before the cast because they mirror the enum's values 0 to 2; -1 or 3
// gives nullopt. A further confidence level needs the upper bound raised too.
std::optional<QualityReport::Confidence> confidenceFromRawValue(int raw) {
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return static_cast<QualityReport::Confidence>(raw);
}

std::string caseName(QualityReport::Confidence confidence) {
    switch (confidence) {
    case QualityReport::Confidence::low:
        return "low";
    case QualityReport::Confidence::medium:
        return "medium";
    case QualityReport::Confidence::high:
        return "high";
    }
    return "";
}

namespace {
// findingNamed can only return what is listed here, so a new finding has to be added to this array
// as well as to caseName.
constexpr QualityReport::Finding allFindings[] = {QualityReport::Finding::cutoff,
                                                  QualityReport::Finding::spectralHoles,
                                                  QualityReport::Finding::wallCrossing,
                                                  QualityReport::Finding::flatTopWall,
                                                  QualityReport::Finding::segmentWalls};
} // namespace

std::string caseName(QualityReport::Finding finding) {
    switch (finding) {
    case QualityReport::Finding::cutoff:
        return "cutoff";
    case QualityReport::Finding::spectralHoles:
        return "spectralHoles";
    case QualityReport::Finding::wallCrossing:
        return "wallCrossing";
    case QualityReport::Finding::flatTopWall:
        return "flatTopWall";
    case QualityReport::Finding::segmentWalls:
        return "segmentWalls";
    }
    return "";
}

// The match is exact and case-sensitive: "cutoff" is found, "Cutoff" gives nullopt.
std::optional<QualityReport::Finding> findingNamed(std::string_view name) {
    for (const auto finding : allFindings)
        if (caseName(finding) == name)
            return finding;
    return std::nullopt;
}

} // namespace tonaro
