/*
 * Tests how a cutoff frequency or a bitrate is sorted into lossy quality classes, and when a
 * report counts as suspicious. The classes form an ordered scale with inclusive lower bounds.
 * Suspicion follows from the verdict and, for a lossless one, from comparing the effective value
 * with the declared one.
 */
#include "TonaroDomain/QualityReport.h"

#include <gtest/gtest.h>

using namespace tonaro;
using Verdict = QualityReport::Verdict;

TEST(LossyEstimateTests, ClassBoundaries) {
    // A value on a boundary belongs to the upper class: 19800 is veryHigh and 19799.99 is high,
    // just as a bitrate of 290000 is veryHigh and 289999 is high.
    EXPECT_EQ(lossyEstimateFromCutoff(19800), LossyEstimate::veryHigh);
    EXPECT_EQ(lossyEstimateFromCutoff(19799.99), LossyEstimate::high);
    EXPECT_EQ(lossyEstimateFromCutoff(12499), LossyEstimate::veryLow);
    EXPECT_EQ(lossyEstimateFromCutoff(16000), LossyEstimate::standard);
    EXPECT_EQ(lossyEstimateFromBitrate(290000), LossyEstimate::veryHigh);
    EXPECT_EQ(lossyEstimateFromBitrate(289999), LossyEstimate::high);
    // A negative bitrate is not refused but lands in the lowest class.
    EXPECT_EQ(lossyEstimateFromBitrate(-5), LossyEstimate::veryLow);
    EXPECT_EQ(lossyEstimateFromBitrate(128000), LossyEstimate::standard);
    EXPECT_LT(LossyEstimate::veryLow, LossyEstimate::veryHigh);
    EXPECT_LT(QualityReport::Confidence::low, QualityReport::Confidence::high);
    // Numbers with no matching enumerator give nullopt, so an out-of-range integer never becomes
    // an enum value.
    EXPECT_EQ(lossyEstimateFromRawValue(6), std::nullopt);
    EXPECT_EQ(lossyEstimateFromRawValue(2), LossyEstimate::standard);
    EXPECT_EQ(confidenceFromRawValue(3), std::nullopt);
    EXPECT_EQ(bitrateLabel(LossyEstimate::veryLow), "≤ 64 kbps");
    EXPECT_EQ(bitrateLabel(LossyEstimate::good), "160–192 kbps");
}

TEST(QualityReportTests, SuspicionFollowsTheVerdict) {
    // Only the verdict and the two optional values vary; the other arguments stay fixed and cannot
    // explain a difference between rows.
    auto report = [](Verdict verdict, std::optional<int64_t> effective = std::nullopt,
                     std::optional<int64_t> declared = std::nullopt) {
        return QualityReport(verdict, QualityReport::Confidence::high, 20000, 30, effective, declared, std::nullopt,
                             "FLAC", 44100);
    };
    struct Case {
        QualityReport report;
        bool suspicious;
    };
    // A lossy verdict is suspicious only when its flag is false. A lossless one is suspicious when
    // the effective value is known and below the declared one: 16 against 24 is, 24 against 24 or
    // an unknown value is not. An inconclusive verdict stays unsuspicious even with 16 against 24.
    const Case cases[] = {
        {report(Verdict::fakeLossless(LossyEstimate::standard)), true},
        {report(Verdict::partiallyLossy(LossyEstimate::good, 0.4)), true},
        {report(Verdict::upsampled(44100)), true},
        {report(Verdict::lowSampleRate(22050)), true},
        {report(Verdict::lossy(LossyEstimate::good, true)), false},
        {report(Verdict::lossy(LossyEstimate::good, false)), true},
        {report(Verdict::lossless(), 16, 24), true},
        {report(Verdict::lossless(), 24, 24), false},
        {report(Verdict::lossless(), std::nullopt, 24), false},
        {report(Verdict::inconclusive(), 16, 24), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.report.isSuspicious(), c.suspicious) << c.report.verdict.caseName();
}

TEST(QualityReportTests, VerdictEqualityIncludesPayloads) {
    EXPECT_EQ(Verdict::lossless(), Verdict::lossless());
    EXPECT_NE(Verdict::lossy(LossyEstimate::good, true), Verdict::lossy(LossyEstimate::good, false));
    EXPECT_NE(Verdict::partiallyLossy(LossyEstimate::good, 0.4), Verdict::partiallyLossy(LossyEstimate::good, 0.5));
    // These two share the payload 44100 and differ in case alone, while the pairs above differ in
    // payload alone.
    EXPECT_NE(Verdict::upsampled(44100), Verdict::lowSampleRate(44100));
}
