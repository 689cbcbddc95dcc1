#pragma once

#include "TonaroDSP/CutoffDetector.h"
#include "TonaroDomain/AudioFileInfo.h"
#include "TonaroDomain/QualityReport.h"
#include "TonaroDomain/Spectrogram.h"

#include <cstdint>
#include <optional>

// Turns the cutoff evidence of a finished spectrogram, the file's declared facts and the measured bit depth
// into a verdict with a confidence.
namespace tonaro::QualityAnalyzer {

// Nothing when the cutoff detector gives nothing (silent or too small spectrogram).
std::optional<QualityReport> analyze(const Spectrogram& spectrogram, const AudioFileInfo& info,
                                     std::optional<int64_t> effectiveBitDepth);
// The same on evidence already measured with CutoffDetector::detect, for callers that also show it.
std::optional<QualityReport> analyze(const std::optional<CutoffDetector::Result>& evidence,
                                     const AudioFileInfo& info, std::optional<int64_t> effectiveBitDepth);

struct Decision {
    QualityReport::Verdict verdict = QualityReport::Verdict::inconclusive();
    QualityReport::Confidence confidence = QualityReport::Confidence::low;
    QualityReport::Finding finding = QualityReport::Finding::cutoff;
    friend bool operator==(const Decision&, const Decision&) = default;
};
// The verdict rules alone, on already measured evidence.
Decision decide(const CutoffDetector::Result& evidence, const AudioFileInfo& info);

} // namespace tonaro::QualityAnalyzer
