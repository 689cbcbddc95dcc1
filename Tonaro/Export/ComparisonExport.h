#pragma once

#include "TonaroDomain/AudioFileInfo.h"
#include "TonaroDomain/QualityReport.h"
#include "TonaroDomain/Spectrogram.h"

#include <QString>

#include <optional>
#include <utility>

namespace tonaro {

// What the poster of a comparison adds to the request of file A: file B with its picture and verdict, the
// difference A − B, where each picture lies on the shared time axis, and the comparison's summary line.
struct ComparisonExport {
    AudioFileInfo secondInfo;
    Spectrogram secondSpectrogram;
    std::optional<QualityReport> secondQuality;
    Spectrogram difference;
    // Start and end of each picture as fractions of the shared time axis, which lasts axisDuration seconds.
    std::pair<double, double> firstSpan{0.0, 1.0};
    std::pair<double, double> secondSpan{0.0, 1.0};
    std::pair<double, double> differenceSpan{0.0, 1.0};
    double axisDuration = 0.0;
    // Levels of the difference drawn from −differenceLimit (blue) through 0 dB to +differenceLimit (orange).
    float differenceLimit = 30.0f;
    // The difference alone rather than A and B stacked.
    bool showsDifference = false;
    QString summary;
};

} // namespace tonaro
