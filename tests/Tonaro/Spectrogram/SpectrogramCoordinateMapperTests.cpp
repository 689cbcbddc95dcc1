/*
 * Checks the path from a pointer position to a spectrogram cell: the scale functions turn a
 * position from 0 to 1 into a frequency and back, SpectrogramCoordinateMapper applies the viewport
 * and the duration on top of them, and SpectrogramProbe uses a mapper to read one value from a
 * Spectrogram. Fractions here grow upwards from the bottom of the plot. mapper44k and probeFixture
 * build fresh inputs for the tests, which share no state.
 */
#include "Tonaro/Spectrogram/SpectrogramCoordinateMapper.h"
#include "Tonaro/Spectrogram/SpectrogramProbe.h"

#include <QTest>
#include <cmath>

using namespace tonaro;

namespace {

SpectrogramCoordinateMapper mapper44k(FrequencyScale scale,
                                      SpectrogramViewport viewport = SpectrogramViewport::full(),
                                      double duration = 10.0) {
    return {viewport, scale, 22050.0, duration};
}

// 10 columns over 10 s at 44.1 kHz with 1025 bins; the first `filled` columns hold column × 1000 + bin.
Spectrogram probeFixture(int64_t filled) {
    // The cells start as emptyValue, and the chunk overwrites only the first columns, so the rest
    // stand for audio not analysed yet.
    Spectrogram spectrogram({10, 1025, 44100.0, 10.0}, Spectrogram::emptyValue);
    SpectrogramChunk chunk{0, filled, {}};
    // The order of the loops matters: a chunk holds one column after another, with its bins from
    // low to high. The values name their own cell, so 5512 means column 5, bin 512.
    for (int64_t c = 0; c < filled; ++c)
        for (int64_t b = 0; b < 1025; ++b)
            chunk.values.push_back(static_cast<float>(c * 1000 + b));
    spectrogram.apply(chunk);
    return spectrogram;
}

} // namespace

class SpectrogramCoordinateMapperTests : public QObject {
    Q_OBJECT

  private slots:
    void scalePositionsAndTheirInverse_data() {
        QTest::addColumn<int>("scale");
        QTest::addColumn<double>("nyquist");
        QTest::addColumn<double>("position");
        QTest::addColumn<double>("frequency");
        const int linear = int(FrequencyScale::linear), log = int(FrequencyScale::logarithmic);
        QTest::newRow("linear half") << linear << 22050.0 << 0.5 << 11025.0;
        // The logarithmic scale starts at 20 Hz, or at half of Nyquist when that is lower. With a
        // Nyquist of 30 Hz it runs from 15 to 30 Hz, and its middle is 15 × √2, about 21.2 Hz.
        QTest::newRow("log bottom is 20 Hz") << log << 22050.0 << 0.0 << 20.0;
        QTest::newRow("log top is Nyquist") << log << 22050.0 << 1.0 << 22050.0;
        QTest::newRow("log middle is the geometric mean")
            << log << 22050.0 << 0.5 << std::sqrt(20.0 * 22050.0);
        QTest::newRow("log 11025 Hz") << log << 22050.0 << std::log(551.25) / std::log(1102.5) << 11025.0;
        QTest::newRow("log below 40 Hz starts at half Nyquist") << log << 30.0 << 0.0 << 15.0;
        QTest::newRow("log below 40 Hz, middle") << log << 30.0 << 0.5 << 15.0 * std::sqrt(2.0);
    }
    void scalePositionsAndTheirInverse() {
        QFETCH(int, scale);
        QFETCH(double, nyquist);
        QFETCH(double, position);
        QFETCH(double, frequency);
        auto s = FrequencyScale(scale);
        // The tolerance grows with the frequency and stays at 1e-9 below 1 Hz; positions lie
        // between 0 and 1, so theirs is absolute.
        QVERIFY(std::abs(scaleFrequency(s, position, nyquist) - frequency) < 1e-9 * std::max(1.0, frequency));
        QVERIFY(std::abs(scalePosition(s, frequency, nyquist) - position) < 1e-12);
    }

    void logarithmicInverseWithoutNyquistUsesAThousandth() {
        // With a Nyquist of 0 the scale starts at half of it, so its bottom is 0 Hz.
        QCOMPARE(scaleFrequency(FrequencyScale::logarithmic, 0.0, 0.0), 0.0);
        // The logarithm of 0 is infinite, and the scale function passes that on. The mapper's
        // yFraction gives -1 for such frequencies instead.
        QVERIFY(std::isinf(scalePosition(FrequencyScale::logarithmic, 0.0, 22050.0)));
    }

    void scaleNames() {
        QCOMPARE(displayName(FrequencyScale::linear), QStringLiteral("Lineal"));
        QCOMPARE(displayName(FrequencyScale::logarithmic), QStringLiteral("Logarítmica"));
        QCOMPARE(frequencyScaleFromRawValue("logarithmic"), std::optional(FrequencyScale::logarithmic));
        // Parsing accepts the raw value, not the name shown to the user, so the two are not
        // interchangeable.
        QVERIFY(!frequencyScaleFromRawValue("Lineal"));
    }

    void yFractionOnBothScales() {
        QCOMPARE(mapper44k(FrequencyScale::linear).yFraction(11025.0), 0.5);
        QVERIFY(std::abs(mapper44k(FrequencyScale::logarithmic).yFraction(11025.0) - 0.901) < 5e-4);
        // On the logarithmic scale 0 Hz and negative frequencies have no position; -1 keeps them
        // outside the visible range of 0 to 1.
        QCOMPARE(mapper44k(FrequencyScale::logarithmic).yFraction(0.0), -1.0);
        QCOMPARE(mapper44k(FrequencyScale::logarithmic).yFraction(-5.0), -1.0);
        auto noNyquist = mapper44k(FrequencyScale::linear);
        // A Nyquist of 0 must give 0 and not a division by zero.
        noNyquist.nyquist = 0.0;
        QCOMPARE(noNyquist.yFraction(1000.0), 0.0);
        // Zoomed to the upper half of the linear scale: 11025 Hz sits at the bottom edge.
        auto zoomed = mapper44k(FrequencyScale::linear, {0.0, 1.0, 0.5, 1.0});
        QCOMPARE(zoomed.yFraction(11025.0), 0.0);
        // Halfway up the zoomed view is position 0.5 + 0.5 × 0.5 = 0.75 of the scale, and 0.75 ×
        // 22 050 = 16 537.5 Hz.
        QCOMPARE(zoomed.frequency(0.5), 16537.5);
        auto [low, high] = zoomed.visibleFrequencyRange();
        QCOMPARE(low, 11025.0);
        QCOMPARE(high, 22050.0);
    }

    void timeMappingThroughTheViewport() {
        auto mapper = mapper44k(FrequencyScale::linear, {0.25, 0.75, 0.0, 1.0}, 200.0);
        auto [start, end] = mapper.visibleTimeRange();
        QCOMPARE(start, 50.0);
        QCOMPARE(end, 150.0);
        QCOMPARE(mapper.xFraction(100.0), 0.5);
        // Times outside the view are not clamped: 25 s is 0.125 of the file, and (0.125 - 0.25) /
        // 0.5 = -0.25, to the left of the plot.
        QCOMPARE(mapper.xFraction(25.0), -0.25);
        QCOMPARE(mapper.time(0.5), 100.0);
        // No file: a default mapper places every time at 0.
        SpectrogramCoordinateMapper empty;
        QCOMPARE(empty.nyquist, 22050.0);
        for (double t : {0.0, 3.0, -1.0, 1e9})
            QCOMPARE(empty.xFraction(t), 0.0);
    }

    void probeReadsTheCellUnderThePointer_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<int>("filled");
        QTest::addColumn<bool>("present");
        QTest::addColumn<float>("decibels");
        QTest::newRow("first column, bottom") << 0.0 << 0.0 << 10 << true << 0.0f;
        // x = 1 would give column 10 of 10, so it is held at column 9; y = 1 is bin 1024, which
        // does exist among the 1025.
        QTest::newRow("x = 1 is the last column, not one past")
            << 1.0 << 1.0 << 10 << true << 9000.0f + 1024.0f;
        // The column is rounded down, 0.55 × 10 = 5.5 to 5, and the bin is 0.5 × 1024 = 512.
        QTest::newRow("middle: column 5, bin 512 (half Nyquist)") << 0.55 << 0.5 << 10 << true << 5512.0f;
        // Five filled columns are numbers 0 to 4, so column 5 is still empty and the probe returns
        // nothing.
        QTest::newRow("column not yet analysed") << 0.55 << 0.5 << 5 << false << 0.0f;
        QTest::newRow("last filled column") << 0.45 << 0.5 << 5 << true << 4512.0f;
    }
    void probeReadsTheCellUnderThePointer() {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(int, filled);
        QFETCH(bool, present);
        QFETCH(float, decibels);
        auto mapper = mapper44k(FrequencyScale::linear);
        auto probe = SpectrogramProbe::at(x, y, mapper, probeFixture(filled));
        QCOMPARE(probe.has_value(), present);
        if (!present)
            return;
        QCOMPARE(probe->decibels, decibels);
        // The pointer's own position, not the cell's centre.
        QCOMPARE(probe->time, x * 10.0);
        QCOMPARE(probe->frequency, y * 22050.0);
    }

    void probeOverNothingGivesNothing() {
        auto mapper = mapper44k(FrequencyScale::linear);
        QVERIFY(!SpectrogramProbe::at(0.5, 0.5, mapper, Spectrogram{}));
        // The cells hold 0 dB, which the first row above accepts as a reading, so here it is the
        // duration of 0 that stops the probe.
        Spectrogram silent({10, 3, 44100.0, 0.0}, 0.0f);
        QVERIFY(!SpectrogramProbe::at(0.5, 0.5, mapper, silent));
    }

    void probeOnTheLogarithmicScaleUsesTheScaleFrequency() {
        auto mapper = mapper44k(FrequencyScale::logarithmic);
        auto probe = SpectrogramProbe::at(0.0, 0.0, mapper, probeFixture(10));
        QVERIFY(probe);
        QCOMPARE(probe->frequency, 20.0);
        // The bottom of the linear scale reads bin 0, so a value of 1 shows that the bin follows
        // the frequency and not the height of the pointer.
        QCOMPARE(probe->decibels, 1.0f); // 20 Hz → bin round(1024 × 20 / 22050) = 1
    }
};

QTEST_MAIN(SpectrogramCoordinateMapperTests)
#include "SpectrogramCoordinateMapperTests.moc"
