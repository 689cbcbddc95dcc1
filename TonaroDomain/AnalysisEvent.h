#pragma once

#include "TonaroDomain/AudioFileInfo.h"
#include "TonaroDomain/QualityReport.h"
#include "TonaroDomain/Spectrogram.h"

#include <optional>
#include <variant>

namespace tonaro {

// The final result of one file's analysis.
struct AnalysisResult {
    AudioFileInfo info;
    Spectrogram spectrogram;             // every column written
    std::optional<QualityReport> quality; // absent when the analysis was restricted to a time range

    friend bool operator==(const AnalysisResult&, const AnalysisResult&) = default;
};

// Fraction of the frames read so far, 0…1.
struct AnalysisProgress {
    double fraction = 0.0;
    friend bool operator==(const AnalysisProgress&, const AnalysisProgress&) = default;
};

// What a single-file analysis streams, in this order of cases: info, layout, chunk, progress, completed.
using AnalysisEvent = std::variant<AudioFileInfo, SpectrogramLayout, SpectrogramChunk, AnalysisProgress, AnalysisResult>;

} // namespace tonaro
