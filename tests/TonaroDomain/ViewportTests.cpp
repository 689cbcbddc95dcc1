/*
 * Exercises the visible window of a spectrogram, held as a start and an end on a time axis and a
 * frequency axis, both fractions from 0 to 1. Zooming, panning and clamping each return a new
 * window, and each result has to lie inside the whole with a span of at least 0.002. Expected
 * bounds are compared within a small tolerance because they come from floating-point arithmetic.
 */
#include "TonaroDomain/SpectrogramViewport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <unordered_set>

using namespace tonaro;

namespace {

SpectrogramViewport timeWindow(double start, double end) {
    return {start, end, 0.0, 1.0};
}

void expectTime(const SpectrogramViewport& viewport, double start, double end) {
    EXPECT_NEAR(viewport.timeStart, start, 1e-12);
    EXPECT_NEAR(viewport.timeEnd, end, 1e-12);
}

} // namespace

TEST(ViewportTests, ZoomingTimeKeepsTheAnchorInPlace) {
    struct Case {
        SpectrogramViewport from;
        double factor, anchor, start, end;
    };
    // The span is divided by the factor, then limited, then placed. A factor of 1000 would leave
    // 0.001, so the 0.002 minimum gives 0.499–0.501; a factor of 0.01 on a span of 0.5 would give
    // 50 and ends as the whole. In the last case 0.2 grows to 0.4, which fits against the edge
    // only as 0.6–1.0.
    const Case cases[] = {
        {SpectrogramViewport::full(), 2, 0.5, 0.25, 0.75},
        {SpectrogramViewport::full(), 2, 0.0, 0.0, 0.5},
        {SpectrogramViewport::full(), 2, 1.0, 0.5, 1.0},
        {SpectrogramViewport::full(), 1000, 0.5, 0.499, 0.501},
        {timeWindow(0.25, 0.75), 0.5, 0.5, 0.0, 1.0},
        {timeWindow(0.25, 0.75), 0.01, 0.3, 0.0, 1.0},
        // Zooming out near the edge: the window is pushed back inside and the anchor moves.
        {timeWindow(0.8, 1.0), 0.5, 0.5, 0.6, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.factor << " at " << c.anchor);
        auto zoomed = c.from.zoomingTime(c.factor, c.anchor);
        expectTime(zoomed, c.start, c.end);
        EXPECT_EQ(zoomed.frequencyStart, 0.0);
        EXPECT_EQ(zoomed.frequencyEnd, 1.0);
    }
}

TEST(ViewportTests, ZoomingStopsAtFiveHundredFold) {
    // The minimum span is 1 / 500 = 0.002, and zooming in again from there must not shrink it
    // further.
    auto zoomed = SpectrogramViewport::full().zoomingFrequency(1000, 0.0);
    EXPECT_NEAR(zoomed.frequencyEnd - zoomed.frequencyStart, 0.002, 1e-15);
    EXPECT_EQ(zoomed.frequencyStart, 0.0);
    auto again = zoomed.zoomingFrequency(10, 0.5);
    EXPECT_NEAR(again.frequencyEnd - again.frequencyStart, 0.002, 1e-15);
}

TEST(ViewportTests, ClampingKeepsEachAxisInsideTheWhole) {
    struct Case {
        double start, end, expectedStart, expectedEnd;
    };
    // The span is settled before the position: 0.8–1.2 keeps its 0.4 and slides to 0.6–1.0 rather
    // than being cut to 0.8–1.0. A NaN start also makes the span NaN, which has to end as the
    // minimum span at 0.
    const Case cases[] = {
        {0.9995, 1.0015, 0.998, 1.0}, // span 0.002 past the end
        {0.4, 0.4, 0.4, 0.402},       // empty span becomes the minimum
        {-0.2, -0.3, 0.0, 0.002},     // inverted and negative
        {0.7, 0.3, 0.7, 0.702},       // inverted: start kept, minimum span
        {-0.5, 1.5, 0.0, 1.0},        // more than the whole
        {-0.1, 0.4, 0.0, 0.5},        // slid back in, span kept
        {0.8, 1.2, 0.6, 1.0},         {std::numeric_limits<double>::quiet_NaN(), 0.5, 0.0, 0.002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << "…" << c.end);
        // Both axes get the same bounds, so one table covers the two of them.
        auto clamped = SpectrogramViewport{c.start, c.end, c.start, c.end}.clamped();
        expectTime(clamped, c.expectedStart, c.expectedEnd);
        EXPECT_NEAR(clamped.frequencyStart, c.expectedStart, 1e-12);
        EXPECT_NEAR(clamped.frequencyEnd, c.expectedEnd, 1e-12);
    }
}

TEST(ViewportTests, PanningMovesByFractionsOfTheSpanAndStopsAtTheEdges) {
    for (double amount : {-5.0, -0.3, 0.0, 0.4, 7.0}) {
        EXPECT_TRUE(SpectrogramViewport::full().panning(amount, amount).isFull());
    }
    // Amounts are multiples of the current span: 1 moves this window by 0.5 to 0.75–1.25, which
    // slides back to 0.5–1.0, while −0.25 moves it by −0.125.
    expectTime(timeWindow(0.25, 0.75).panning(1, 0), 0.5, 1.0);
    expectTime(timeWindow(0.25, 0.75).panning(-0.25, 0), 0.125, 0.625);
    auto both = SpectrogramViewport{0.25, 0.75, 0.1, 0.3}.panning(0, 0.5);
    EXPECT_NEAR(both.frequencyStart, 0.2, 1e-12);
    EXPECT_NEAR(both.frequencyEnd, 0.4, 1e-12);
    // A pan that is not a number leaves the window where it is.
    auto odd =
        timeWindow(0.25, 0.75)
            .panning(std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN());
    expectTime(odd, 0.25, 0.75);
}

TEST(ViewportTests, OperationsLeaveTheOriginalUnchangedAndHashByValue) {
    auto original = timeWindow(0.25, 0.75);
    (void)original.zoomingTime(4, 0.5);
    (void)original.panning(0.5, 0);
    expectTime(original, 0.25, 0.75);
    EXPECT_FALSE(original.isFull());
    // Two of the three windows hold equal values, so hash and equality must agree for the set to
    // keep two entries.
    std::unordered_set<SpectrogramViewport, SpectrogramViewportHash> set{original, timeWindow(0.25, 0.75),
                                                                         SpectrogramViewport::full()};
    EXPECT_EQ(set.size(), 2u);
}
