#pragma once

#include "TonaroDSP/CutoffDetector.h"
#include "TonaroDomain/BatchAnalysisItem.h"
#include "TonaroDomain/QualityReport.h"
#include "TonaroDomain/Spectrogram.h"
#include "TonaroDomain/SpectrogramLayout.h"

#include <QString>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <vector>

// What the analyze and scan commands print about an analysis: JSON forms, the .npy export and the lines
// that present a verdict.
namespace tonaro::cli {

// {"columnCount", "binCount", "sampleRate", "duration"}
nlohmann::json layoutJson(const SpectrogramLayout& layout);
// The cutoff detector's measurements; lossySegmentCutoff is null when absent. The average spectrum is left
// out.
nlohmann::json evidenceJson(const CutoffDetector::Result& evidence);
// The segment map: one {"start", "end", "analysed", "wall", "wallFrequency"} per stretch, in time order;
// times in seconds, `offset` added (the start of an analysed time range); wallFrequency in Hz or null.
nlohmann::json segmentMapJson(const std::vector<SegmentEvidence>& segments, double offset = 0.0);
// {"verdict": {"case", payload…}, "confidence", "cutoffFrequency", …, "isSuspicious", "hasPaddedBits"};
// estimates and confidences by case name.
nlohmann::json qualityJson(const QualityReport& report);
// {"file", "outcome": "analyzed"|"failed", "info", "quality", "error"}, the absent parts null.
nlohmann::json batchItemJson(const BatchAnalysisItem& item);

// What the user reads about a report, for machine-readable output: {"category", "title", "tone",
// "headline", "explanation", "evidence", "confidenceLabel", "steepnessLabel", "bitDepthLabel"}, the last
// null without a declared bit depth.
nlohmann::json presentationJson(const QualityReport& report);

// The verdict for plain output: title and headline, the explanation, the evidence that decided, and the
// labelled details, each line ending in a line feed; or the one line saying there is none.
QString verdictLines(const std::optional<QualityReport>& quality);

// Writes the spectrogram as a NumPy .npy file: little-endian float32, shape (columns, bins), C order, through
// a temporary file and a rename. Throws TonaroError (exportFailed) when OutputDestination refuses `path`
// given the analysed `input`, or when the file cannot be written.
void writeNpy(const Spectrogram& spectrogram, const std::filesystem::path& path,
              const std::filesystem::path& input);

} // namespace tonaro::cli
