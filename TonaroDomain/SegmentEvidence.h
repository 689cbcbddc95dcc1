#pragma once

#include <optional>

namespace tonaro {

// What the mixed-source analysis found in one stretch of a file: where the stretch lies and, when it shows a
// lossy codec's low-pass wall, the wall's frequency. A stretch whose columns are mostly silent is not judged.
struct SegmentEvidence {
    double startTime = 0.0; // seconds from the start of the analysed audio
    double endTime = 0.0;   // seconds, exclusive
    bool isAnalysed = false;
    std::optional<double> wallFrequency; // Hz; only for an analysed stretch with a codec's wall

    bool hasWall() const { return wallFrequency.has_value(); }

    friend bool operator==(const SegmentEvidence&, const SegmentEvidence&) = default;
};

} // namespace tonaro
