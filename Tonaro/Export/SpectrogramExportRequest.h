#pragma once

#include "Tonaro/Export/ComparisonExport.h"
#include "TonaroDomain/AudioFileInfo.h"
#include "TonaroDomain/DecibelRange.h"
#include "TonaroDomain/QualityReport.h"
#include "TonaroDomain/Spectrogram.h"
#include "TonaroDomain/SpectrogramPalette.h"
#include "TonaroDomain/SpectrogramSettings.h"

#include <optional>

namespace tonaro {

// Everything the PNG poster shows: the file, its whole (overview) spectrogram and the display choices.
struct SpectrogramExportRequest {
    AudioFileInfo info;
    Spectrogram spectrogram;
    SpectrogramPalette palette = SpectrogramPalette::spectrum;
    DecibelRange decibelRange;
    SpectrogramSettings settings;
    std::optional<QualityReport> quality;
    // Present for the poster of a comparison: `info`, `spectrogram` and `quality` are then file A's.
    std::optional<ComparisonExport> comparison;
};

} // namespace tonaro
