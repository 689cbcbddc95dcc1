/*
 * Places the pictures of A, B and their difference on one shared axis, with A's start as zero and
 * B's start at minus the offset. of() gathers the measured values; the other methods derive from
 * them without changing anything. With an offset of 2 s, A lasting 10 s and B 11 s, the axis runs
 * from -2 to 10, so it lasts 12 s.
 */
#include "Tonaro/Comparison/ComparisonTimeline.h"

#include <algorithm>

namespace tonaro {

ComparisonTimeline ComparisonTimeline::of(const ComparisonResult& result, double firstDuration,
                                          double secondDuration, double firstNyquist, double secondNyquist,
                                          double differenceNyquist) {
    ComparisonTimeline timeline;
    timeline.firstDuration = firstDuration;
    timeline.secondDuration = secondDuration;
    timeline.offsetSeconds = result.alignment.offsetSeconds;
    // The shared stretch begins where the later of the two starts lies in A's clock.
    timeline.differenceStart = std::max(0.0, -timeline.offsetSeconds);
    timeline.differenceDuration = result.overlapSeconds;
    timeline.firstNyquist = firstNyquist;
    timeline.secondNyquist = secondNyquist;
    timeline.differenceNyquist = differenceNyquist;
    return timeline;
}

double ComparisonTimeline::axisStart() const {
    return std::min(0.0, -offsetSeconds);
}

double ComparisonTimeline::axisDuration() const {
    // B's end in A's clock is its length less the offset: 11 - 2 = 9 in the example above, so A's
    // 10 ends the axis.
    return std::max(firstDuration, secondDuration - offsetSeconds) - axisStart();
}

std::pair<double, double> ComparisonTimeline::seconds(ComparisonPane pane) const {
    switch (pane) {
    case ComparisonPane::first:
        return {0.0, firstDuration};
    case ComparisonPane::second:
        return {-offsetSeconds, secondDuration};
    case ComparisonPane::difference:
        return {differenceStart, differenceDuration};
    }
    return {0.0, 0.0};
}

std::pair<double, double> ComparisonTimeline::timeSpan(ComparisonPane pane) const {
    const double duration = axisDuration();
    // Written as a negation so that NaN is caught along with zero and negative lengths.
    if (!(duration > 0.0))
        return {0.0, 1.0};
    const auto [start, length] = seconds(pane);
    // In the same example B spans 0 to 11/12, and A 2/12 to 1.
    return {(start - axisStart()) / duration, (start + length - axisStart()) / duration};
}

double ComparisonTimeline::axisNyquist(bool difference) const {
    return difference ? differenceNyquist : std::max(firstNyquist, secondNyquist);
}

double ComparisonTimeline::nyquist(ComparisonPane pane) const {
    switch (pane) {
    case ComparisonPane::first:
        return firstNyquist;
    case ComparisonPane::second:
        return secondNyquist;
    case ComparisonPane::difference:
        return differenceNyquist;
    }
    return 0.0;
}

} // namespace tonaro
