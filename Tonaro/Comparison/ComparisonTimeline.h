#pragma once

#include "TonaroDomain/ComparisonResult.h"

#include <utility>

namespace tonaro {

// The three pictures of a comparison. A and B are each file's own spectrogram; the difference is A − B over
// the time they share.
enum class ComparisonPane { first = 0, second = 1, difference = 2 };

// Where the pictures of a comparison sit on the one time axis and the one frequency axis they share. The time
// axis runs in A's clock from the earlier of the two starts (B moved by the found offset) to the later of the
// two ends; the frequency axis from 0 Hz to the higher Nyquist frequency of the pictures shown.
struct ComparisonTimeline {
    double firstDuration = 0.0;  // seconds of A's picture
    double secondDuration = 0.0; // seconds of B's picture
    double offsetSeconds = 0.0;  // B's frame n + offset plays with A's frame n
    double differenceStart = 0.0; // A's clock
    double differenceDuration = 0.0;
    double firstNyquist = 0.0;
    double secondNyquist = 0.0;
    double differenceNyquist = 0.0;

    // The timeline of a result whose pictures last so long and reach so high.
    static ComparisonTimeline of(const ComparisonResult& result, double firstDuration, double secondDuration,
                                 double firstNyquist, double secondNyquist, double differenceNyquist);

    // Seconds of A's clock where the axis begins (0 or earlier, when B starts before A).
    double axisStart() const;
    double axisDuration() const;
    // The pane's picture's start and end as fractions of the time axis.
    std::pair<double, double> timeSpan(ComparisonPane pane) const;
    // The pane's picture's start in A's clock and its length, in seconds.
    std::pair<double, double> seconds(ComparisonPane pane) const;
    // The axis's top frequency: the higher of A's and B's when stacked, the difference's own otherwise.
    double axisNyquist(bool difference) const;
    // The pane's own Nyquist frequency, in Hz.
    double nyquist(ComparisonPane pane) const;

    friend bool operator==(const ComparisonTimeline&, const ComparisonTimeline&) = default;
};

} // namespace tonaro
