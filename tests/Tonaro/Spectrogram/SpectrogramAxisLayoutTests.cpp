/*
 * Exercises the static functions of SpectrogramAxisLayout without drawing anything: a test builds
 * a SpectrogramCoordinateMapper, passes it to a layout function with a canvas size in points, and
 * compares the returned ticks, marks or labels with literals or formulas. mapper44k supplies most
 * of the mappers, values and labels reduce a tick list to one comparable column, and near absorbs
 * rounding in positions. Functions ending in _data only fill a table; Qt Test calls them before
 * their namesake, which then runs once per row. The tests share no state, so their order does not
 * matter.
 */
#include "Tonaro/Spectrogram/SpectrogramAxisLayout.h"

#include <QTest>
#include <cmath>

using namespace tonaro;

namespace {

using Ticks = std::vector<SpectrogramAxisLayout::Tick>;

SpectrogramCoordinateMapper mapper44k(FrequencyScale scale, SpectrogramViewport viewport = {},
                                      double duration = 100.0) {
    return {viewport, scale, 22050.0, duration};
}

// Comparing the whole list at once checks count, order and content together, so a missing or extra
// tick fails as well as a wrong one.
std::vector<double> values(const Ticks& ticks) {
    std::vector<double> result;
    for (const auto& tick : ticks)
        result.push_back(tick.value);
    return result;
}

QStringList labels(const Ticks& ticks) {
    QStringList result;
    for (const auto& tick : ticks)
        result << tick.label;
    return result;
}

// Positions are compared with a thousandth of a point: far below a pixel, far above rounding.
bool near(double actual, double expected) {
    // The bound is absolute, whereas QCOMPARE compares doubles relative to their size. A position
    // expected at 0 would therefore have to match exactly under QCOMPARE, while here 0.0005 still
    // passes.
    return std::abs(actual - expected) < 1e-3;
}

} // namespace

// Ticks and labels of the axes, the legend and the cutoff marker, checked against positions worked out by
// hand from the scale formulas (y down from the top of each canvas).
class SpectrogramAxisLayoutTests : public QObject {
    Q_OBJECT

  private slots:
    void linearFrequencyAxisOf44kHzAt460PointsTicksEvery2kHz() {
        // Ten ticks over 22 050 Hz would be 2205 Hz apart, which rounds to a 2 kHz step. The
        // multiples from 0 to 22 kHz fit below Nyquist, hence 12 ticks.
        const Ticks ticks = SpectrogramAxisLayout::frequencyTicks(mapper44k(FrequencyScale::linear), 460.0);
        QCOMPARE(ticks.size(), size_t(12));
        QCOMPARE(labels(ticks), QStringList({"0 Hz", "2 kHz", "4 kHz", "6 kHz", "8 kHz", "10 kHz", "12 kHz",
                                             "14 kHz", "16 kHz", "18 kHz", "20 kHz", "22 kHz"}));
        for (size_t i = 0; i < ticks.size(); ++i) {
            QCOMPARE(ticks[i].value, 2000.0 * double(i));
            QVERIFY(near(ticks[i].position, (1.0 - 2000.0 * double(i) / 22050.0) * 460.0));
        }
        // 0 Hz lies on the bottom edge and 22 kHz a point below the top: both labels move 6 points inside.
        QCOMPARE(ticks.front().labelCentre, 454.0);
        QCOMPARE(ticks.back().labelCentre, 6.0);
        // Away from the edges the label stays on its tick: 10 kHz lies about 251 points down, far
        // from both the 6 and the 454 point limits.
        QVERIFY(near(ticks[5].labelCentre, ticks[5].position));
    }

    void logarithmicFrequencyAxisOf44kHzRunsFrom20HzTo20kHz() {
        const Ticks ticks =
            SpectrogramAxisLayout::frequencyTicks(mapper44k(FrequencyScale::logarithmic), 460.0);
        // The logarithmic axis uses the 1-2-5 series of each decade instead of an even step. It
        // begins at 20 Hz, the bottom of the scale, and ends at 20 kHz, since the next value, 50
        // kHz, is above Nyquist.
        QCOMPARE(values(ticks), std::vector<double>({20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000}));
        QCOMPARE(labels(ticks), QStringList({"20 Hz", "50 Hz", "100 Hz", "200 Hz", "500 Hz", "1 kHz", "2 kHz",
                                             "5 kHz", "10 kHz", "20 kHz"}));
        for (const auto& tick : ticks)
            QVERIFY2(
                near(tick.position, (1.0 - std::log(tick.value / 20.0) / std::log(22050.0 / 20.0)) * 460.0),
                qPrintable(tick.label));
        // 20 Hz is the bottom of the scale, so its logarithm term is 0 and the tick falls on the
        // lower edge; only the label is pulled in, by 6 points.
        QVERIFY(near(ticks.front().position, 460.0));
        QCOMPARE(ticks.front().labelCentre, 454.0);
    }

    // The column names and types must match the QFETCH calls in the test below, because Qt Test
    // looks the values up by name at run time.
    void linearTickStepFollowsTheAxisHeight_data() {
        QTest::addColumn<double>("height");
        QTest::addColumn<std::vector<double>>("expected");
        // 80 points still ask for two ticks: 22 050 / 2 rounds to a 10 kHz step.
        QTest::newRow("80 points") << 80.0 << std::vector<double>({0, 10000, 20000});
        // A height of 0 must still give a usable step, so the count of ticks asked for cannot fall
        // to 0. The values equal those of the 80 point row.
        QTest::newRow("a collapsed axis") << 0.0 << std::vector<double>({0, 10000, 20000});
        // 4 ticks: 5512.5 per tick rounds to 5 kHz.
        QTest::newRow("200 points") << 200.0 << std::vector<double>({0, 5000, 10000, 15000, 20000});
        // 20 ticks: 1102.5 per tick rounds to 1 kHz.
        QTest::newRow("920 points") << 920.0 << std::vector<double>({0,     1000,  2000,  3000,  4000,  5000,
                                                                     6000,  7000,  8000,  9000,  10000, 11000,
                                                                     12000, 13000, 14000, 15000, 16000, 17000,
                                                                     18000, 19000, 20000, 21000, 22000});
    }
    void linearTickStepFollowsTheAxisHeight() {
        QFETCH(double, height);
        QFETCH(std::vector<double>, expected);
        // Only the values are compared: the height is what picks the step here, and positions are
        // covered by the 460 point tests.
        QCOMPARE(values(SpectrogramAxisLayout::frequencyTicks(mapper44k(FrequencyScale::linear), height)),
                 expected);
    }

    void zoomedFrequencyAxisPlacesTicksWithinTheVisibleBand() {
        // Positions 0.25…0.5 of the linear scale: 5512.5 Hz to 11 025 Hz, ten ticks asked for, 500 Hz apart.
        const auto mapper = mapper44k(FrequencyScale::linear, {0.0, 1.0, 0.25, 0.5});
        const Ticks ticks = SpectrogramAxisLayout::frequencyTicks(mapper, 460.0);
        // The first tick is the first multiple of 500 Hz at or above 5512.5 Hz, and the last is
        // the last multiple not above 11 025 Hz. From 6000 to 11 000 Hz that makes 5000 / 500 + 1
        // = 11 ticks.
        QCOMPARE(ticks.front().value, 6000.0);
        QCOMPARE(ticks.back().value, 11000.0);
        QCOMPARE(ticks.size(), size_t(11));
        // The band's start is subtracted and the rest divided by the band's width of 0.25. For
        // 6000 Hz: 6000 / 22050 = 0.2721, then 0.0221 / 0.25 = 0.088, so the tick lies about 419
        // points down.
        for (const auto& tick : ticks)
            QVERIFY(near(tick.position, (1.0 - (tick.value / 22050.0 - 0.25) / 0.25) * 460.0));
        // A decimal appears only where the value needs one: 6500 Hz reads 6.5 kHz, while whole
        // values read like 2 kHz.
        QCOMPARE(ticks[1].label, QStringLiteral("6.5 kHz"));
    }

    void zoomedLogarithmicAxisKeepsOnlyTicksInsideTheBand() {
        // Positions 0.5…0.75 of the logarithmic scale: about 664 Hz to 3828 Hz.
        const auto mapper = mapper44k(FrequencyScale::logarithmic, {0.0, 1.0, 0.5, 0.75});
        // Of the 1-2-5 series, 500 Hz falls just below the band and 5000 Hz above it, which leaves
        // two ticks. Nothing is added at the band's own edges.
        QCOMPARE(values(SpectrogramAxisLayout::frequencyTicks(mapper, 300.0)),
                 std::vector<double>({1000, 2000}));
    }

    void timeAxisLabelsFollowTheVisibleSpan_data() {
        // Start and end are fractions of the 100 s file, not seconds.
        QTest::addColumn<double>("timeStart");
        QTest::addColumn<double>("timeEnd");
        QTest::addColumn<double>("width");
        QTest::addColumn<QStringList>("expected");
        // 100 s over 900 points: ten ticks asked for, every 10 s, whole seconds.
        QTest::newRow("whole file") << 0.0 << 1.0 << 900.0
                                    << QStringList({"0:00", "0:10", "0:20", "0:30", "0:40", "0:50", "1:00",
                                                    "1:10", "1:20", "1:30", "1:40"});
        // 60 s to 65 s: under 10 s of audio, so tenths of a second.
        QTest::newRow("zoomed under ten seconds")
            << 0.6 << 0.65 << 450.0
            << QStringList({"1:00.0", "1:01.0", "1:02.0", "1:03.0", "1:04.0", "1:05.0"});
        // 50 s to 61 s: over 10 s, whole seconds; two ticks asked for, 5 s apart.
        QTest::newRow("eleven seconds") << 0.5 << 0.61 << 180.0 << QStringList({"0:50", "0:55", "1:00"});
    }
    void timeAxisLabelsFollowTheVisibleSpan() {
        QFETCH(double, timeStart);
        QFETCH(double, timeEnd);
        QFETCH(double, width);
        QFETCH(QStringList, expected);
        const auto mapper = mapper44k(FrequencyScale::linear, {timeStart, timeEnd, 0.0, 1.0});
        const Ticks ticks = SpectrogramAxisLayout::timeTicks(mapper, width);
        QCOMPARE(labels(ticks), expected);
        for (const auto& tick : ticks) {
            // Dividing by 100 turns seconds into a fraction of the file, which is then placed
            // within the visible span. In the eleven second row, 55 s gives (0.55 - 0.5) / 0.11 ×
            // 180, about 81.8 points.
            QVERIFY(near(tick.position, (tick.value / 100.0 - timeStart) / (timeEnd - timeStart) * width));
            // Time labels keep 16 points from both sides. std::clamp needs its lower bound not to
            // exceed the upper one, so a new row must use a width of at least 32.
            QCOMPARE(tick.labelCentre, std::clamp(tick.position, 16.0, width - 16.0));
        }
    }

    void timeAxisLabelsAtTheEdgesMoveSixteenPointsInside() {
        const Ticks ticks =
            SpectrogramAxisLayout::timeTicks(mapper44k(FrequencyScale::linear, {0.6, 0.65, 0.0, 1.0}), 450.0);
        // The visible span starts exactly on the 60 s tick and ends on the 65 s one, so the ticks
        // themselves stay on the edges at 0 and 450 while their labels move in to 16 and 450 - 16
        // = 434.
        QCOMPARE(ticks.front().position, 0.0);
        QCOMPARE(ticks.front().labelCentre, 16.0);
        QVERIFY(near(ticks.back().position, 450.0));
        QCOMPARE(ticks.back().labelCentre, 434.0);
    }

    void zeroDurationHasNoTimeTicks() {
        // With no duration there is no time to place, so the result is an empty list and not a
        // single 0:00 tick.
        QVERIFY(SpectrogramAxisLayout::timeTicks(mapper44k(FrequencyScale::linear, {}, 0.0), 900.0).empty());
    }

    void decibelLegendLabelsTheRange_data() {
        // The limits are float columns, so the QFETCH calls and the literals in the rows have to
        // be float too.
        QTest::addColumn<float>("upper");
        QTest::addColumn<float>("lower");
        QTest::addColumn<double>("height");
        QTest::addColumn<QStringList>("expected");
        // 11 ticks asked for over 120 dB: every 10 dB.
        QTest::newRow("default range")
            << 0.0f << -120.0f << 460.0
            << QStringList({"-120 dB", "-110 dB", "-100 dB", "-90 dB", "-80 dB", "-70 dB", "-60 dB", "-50 dB",
                            "-40 dB", "-30 dB", "-20 dB", "-10 dB", "0 dB"});
        // 5 ticks over 90 dB: 18 dB each rounds to a 20 dB step.
        QTest::newRow("narrowed range")
            << -5.0f << -95.0f << 200.0 << QStringList({"-80 dB", "-60 dB", "-40 dB", "-20 dB"});
    }
    void decibelLegendLabelsTheRange() {
        QFETCH(float, upper);
        QFETCH(float, lower);
        QFETCH(double, height);
        QFETCH(QStringList, expected);
        const Ticks ticks = SpectrogramAxisLayout::decibelTicks(DecibelRange(upper, lower), height);
        QCOMPARE(labels(ticks), expected);
        for (const auto& tick : ticks) {
            // The upper limit is at the top of the legend and levels fall downwards. In the
            // narrowed range, -80 dB lies at (-5 + 80) / 90 × 200, about 166.7 points. The ticks
            // come in rising decibels, so their positions run from bottom to top.
            QVERIFY(near(tick.position, (upper - tick.value) / (upper - lower) * height));
            // The legend uses the 6 point margin of the frequency axis, not the 16 points of the
            // time axis. The clamp needs a height of at least 12.
            QCOMPARE(tick.labelCentre, std::clamp(tick.position, 6.0, height - 6.0));
        }
    }

    void cutoffMarkerSitsOnItsFrequency_data() {
        // The scale travels through the table as an int and is cast back to FrequencyScale in the
        // test.
        QTest::addColumn<int>("scale");
        QTest::addColumn<double>("frequencyEnd");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<double>("lineY");
        QTest::addColumn<double>("labelY");
        const int linear = int(FrequencyScale::linear), log = int(FrequencyScale::logarithmic);
        // The line lies about 126.2 points down, and its label is centred 12 points above it, at
        // about 114.2.
        const double y16k = (1.0 - 16000.0 / 22050.0) * 460.0;
        QTest::newRow("inside the band") << linear << 1.0 << 16000.0 << true << y16k << y16k - 12.0;
        // Near the top the label would leave the plot: it stays centred 12 points down.
        const double y22k = (1.0 - 22000.0 / 22050.0) * 460.0;
        QTest::newRow("near the top") << linear << 1.0 << 22000.0 << true << y22k << 12.0;
        // The lower half of the scale shows up to 11 025 Hz only.
        QTest::newRow("above the visible band") << linear << 0.5 << 16000.0 << false << 0.0 << 0.0;
        // 10 Hz lies under the 20 Hz bottom of the logarithmic scale, so there is no marker at
        // all; it is not pinned to the lower edge. The zeros in the hidden rows are never
        // compared.
        QTest::newRow("below 20 Hz on the log scale") << log << 1.0 << 10.0 << false << 0.0 << 0.0;
        const double yLog = (1.0 - std::log(5000.0 / 20.0) / std::log(22050.0 / 20.0)) * 460.0;
        QTest::newRow("log scale") << log << 1.0 << 5000.0 << true << yLog << yLog - 12.0;
    }
    void cutoffMarkerSitsOnItsFrequency() {
        QFETCH(int, scale);
        QFETCH(double, frequencyEnd);
        QFETCH(double, frequency);
        QFETCH(bool, shown);
        QFETCH(double, lineY);
        QFETCH(double, labelY);
        const auto mapper = mapper44k(FrequencyScale(scale), {0.0, 1.0, 0.0, frequencyEnd});
        const auto marker = SpectrogramAxisLayout::cutoffMarker(frequency, mapper, 460.0);
        QCOMPARE(marker.has_value(), shown);
        // For a hidden marker its absence is the whole check, and reading the fields of an empty
        // optional would be undefined.
        if (!marker)
            return;
        QVERIFY(near(marker->lineY, lineY));
        // The label's horizontal centre is the same in every shown row: neither the frequency nor
        // the scale moves it.
        QCOMPARE(marker->labelCentre.x(), 67.2);
        QVERIFY(near(marker->labelCentre.y(), labelY));
    }

    void cutoffLabelIsPrecise() {
        const auto marker =
            SpectrogramAxisLayout::cutoffMarker(16000.0, mapper44k(FrequencyScale::linear), 460.0);
        // QVERIFY leaves the test when it fails, so the marker is dereferenced only if it exists.
        QVERIFY(marker);
        // The cutoff keeps one decimal even for whole kilohertz, unlike the axis, which writes 16
        // kHz.
        QCOMPARE(marker->label, QStringLiteral("Corte 16.0 kHz"));
    }

    // The encoder cut-offs at 460 points: 1 kHz is 460 / 22.05 points apart on the linear scale.
    void bitrateMarksSitOnTheEncoderCutoffs() {
        const auto marks = SpectrogramAxisLayout::bitrateMarks(mapper44k(FrequencyScale::linear), 460.0);
        // The size check comes first because a failure returns here, which keeps the loop within
        // the four expected entries.
        QCOMPARE(marks.size(), size_t(4));
        const std::pair<double, QString> expected[] = {
            {20000, "320 kbps"}, {19000, "256 kbps"}, {18000, "192 kbps"}, {16000, "128 kbps"}};
        for (size_t i = 0; i < marks.size(); ++i) {
            QCOMPARE(marks[i].frequency, expected[i].first);
            QCOMPARE(marks[i].label, expected[i].second);
            // The marks come from the highest frequency down, so their lines run from top to
            // bottom: 20 kHz lies about 42.8 points down and 19 kHz about 20.9 points below it,
            // far enough apart for each to keep its label.
            QVERIFY(near(marks[i].lineY, 460.0 - 460.0 * expected[i].first / 22050.0));
            QVERIFY(marks[i].hasLabel);
        }
        // Zoomed to 0–11 kHz none is in view; a 32 kHz file (16 kHz at the top) keeps only 128 kbps.
        QVERIFY(SpectrogramAxisLayout::bitrateMarks(
                    mapper44k(FrequencyScale::linear, SpectrogramViewport{0, 1, 0, 0.5}), 460.0)
                    .empty());
        // The 16 kHz mark coincides with Nyquist and is still kept, at the very top of the plot:
        // the limit is inclusive.
        const auto low = SpectrogramAxisLayout::bitrateMarks({{}, FrequencyScale::linear, 16000.0, 10.0}, 460.0);
        QCOMPARE(low.size(), size_t(1));
        QVERIFY(near(low[0].lineY, 0.0));
        // On the logarithmic scale 16–20 kHz are a few points apart: the lines stay, the crowded labels go.
        const auto crowded = SpectrogramAxisLayout::bitrateMarks(mapper44k(FrequencyScale::logarithmic), 460.0);
        QCOMPARE(crowded.size(), size_t(4));
        QVERIFY(crowded[0].hasLabel);
        // The spacing is measured from the last mark that has a label, not from the previous line,
        // since a line without a label takes up no room for text.
        double lastLabel = crowded[0].lineY;
        for (size_t i = 1; i < crowded.size(); ++i) {
            QVERIFY(crowded[i].lineY > crowded[i - 1].lineY);
            if (crowded[i].hasLabel) {
                QVERIFY(crowded[i].lineY - lastLabel >= SpectrogramAxisLayout::bitrateLabelSpacing);
                lastLabel = crowded[i].lineY;
            }
        }
        QVERIFY(!crowded[1].hasLabel);
    }

    // Stretches of 25 s over a 100 s file, 800 points wide: the whole file, then zoomed into its second half.
    void segmentMarksFollowTheTimeAxis() {
        // Each entry gives start and end in seconds, whether the stretch was analysed, and the
        // frequency of its wall if one was found. The second and third both lack a wall, and only
        // the flag tells them apart.
        const std::vector<SegmentEvidence> segments = {
            {0, 25, true, 16020.0}, {25, 50, true, std::nullopt}, {50, 75, false, std::nullopt},
            {75, 100, true, 15980.0}};
        const auto whole = SpectrogramAxisLayout::segmentMarks(segments, mapper44k(FrequencyScale::linear), 800);
        QCOMPARE(whole.size(), size_t(4));
        for (size_t i = 0; i < whole.size(); ++i) {
            QCOMPARE(whole[i].index, int(i));
            QVERIFY(near(whole[i].x, 200.0 * double(i)));
            QVERIFY(near(whole[i].width, 200.0));
        }
        // The text counts stretches from 1 while index counts from 0, and 16 020 Hz is rounded to
        // one decimal in kilohertz.
        QCOMPARE(whole[0].description, QStringLiteral("Tramo 1 de 4, 0:00–0:25: pared en 16.0 kHz"));
        QCOMPARE(whole[1].description, QStringLiteral("Tramo 2 de 4, 0:25–0:50: sin pared"));
        QCOMPARE(whole[2].description, QStringLiteral("Tramo 3 de 4, 0:50–1:15: casi en silencio, sin analizar"));
        QVERIFY(whole[0].hasWall && whole[0].isAnalysed);
        QVERIFY(!whole[1].hasWall && whole[1].isAnalysed);
        QVERIFY(!whole[2].hasWall && !whole[2].isAnalysed);

        // 40–90 s in view: the second stretch is cut at the left edge, the last at the right one.
        const auto zoomed = SpectrogramAxisLayout::segmentMarks(
            segments, mapper44k(FrequencyScale::linear, SpectrogramViewport{0.4, 0.9, 0, 1}), 800);
        // The first stretch ends at 25 s, before the view begins, and is dropped. The others keep
        // their index in the full list, so the first visible mark has index 1.
        QCOMPARE(zoomed.size(), size_t(3));
        QCOMPARE(zoomed[0].index, 1);
        // The 50 s in view span 800 points, or 16 per second. The visible 10 s of the second
        // stretch take 160 points, the whole third one 400, and the last 15 s take 240.
        QVERIFY(near(zoomed[0].x, 0.0) && near(zoomed[0].width, 160.0));
        QVERIFY(near(zoomed[1].x, 160.0) && near(zoomed[1].width, 400.0));
        QVERIFY(near(zoomed[2].x, 560.0) && near(zoomed[2].width, 240.0));

        QVERIFY(SpectrogramAxisLayout::segmentMarks(segments, mapper44k(FrequencyScale::linear, {}, 0.0), 800)
                    .empty());
        // The total includes the stretch that was not analysed; only those with a wall count
        // towards the 2.
        QCOMPARE(SpectrogramAxisLayout::segmentMapName(segments), QStringLiteral("Mapa de tramos: 2 de 4 con pared"));
        QVERIFY(SpectrogramAxisLayout::segmentMapName({}).isEmpty());
    }

    void canvasMapperTakesTheStoreThenTheFileFacts() {
        AudioFileInfo info;
        info.sampleRate = 44100.0;
        info.frameCount = 441000;
        // The layout disagrees with the file facts on purpose, 48 kHz and 9.5 s against 44.1 kHz
        // and 10 s, so the result shows which source was used.
        const SpectrogramLayout layout{100, 513, 48000.0, 9.5};
        const SpectrogramViewport zoomed{0.1, 0.6, 0.2, 0.7};

        auto fromStore =
            SpectrogramAxisLayout::canvasMapper(zoomed, FrequencyScale::logarithmic, &layout, info);
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        QCOMPARE(fromStore, (SpectrogramCoordinateMapper{zoomed, FrequencyScale::logarithmic, 24000.0, 9.5}));

        auto fromInfo = SpectrogramAxisLayout::canvasMapper(zoomed, FrequencyScale::linear, nullptr, info);
        QCOMPARE(fromInfo.nyquist, 22050.0);
        // Without a layout the duration is derived from the file: 441 000 frames / 44 100 Hz = 10
        // s.
        QCOMPARE(fromInfo.duration, 10.0);

        AudioFileInfo noRate = info;
        noRate.sampleRate = 0.0;
        auto withoutRate = SpectrogramAxisLayout::canvasMapper({}, FrequencyScale::linear, nullptr, noRate);
        // A rate of 0 gives a duration of 0 instead of a division by zero. The Nyquist of 0 is
        // passed on as it is, unlike the case with no file facts, which falls back to 22 050 Hz.
        QCOMPARE(withoutRate.nyquist, 0.0);
        QCOMPARE(withoutRate.duration, 0.0);

        auto empty = SpectrogramAxisLayout::canvasMapper({}, FrequencyScale::linear, nullptr, std::nullopt);
        QCOMPARE(empty.nyquist, 22050.0);
        QCOMPARE(empty.duration, 0.0);
    }
};

// The guiless main creates only a QCoreApplication, so these tests need no display. The moc
// include has to follow the class, because Q_OBJECT is used in a source file here.
QTEST_GUILESS_MAIN(SpectrogramAxisLayoutTests)

#include "SpectrogramAxisLayoutTests.moc"
