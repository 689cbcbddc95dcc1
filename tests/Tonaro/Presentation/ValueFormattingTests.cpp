/*
 * Checks text labels and axis tick values against fixed expectations, in a Qt Test program run
 * without a GUI. For most functions, a slot ending in _data fills a table of named rows, and Qt
 * Test then calls the slot of the same name once per row to fetch the values and compare the
 * result. The Spanish default locale set before the first test is shared by the tests that pass no
 * locale. Formatted text is compared character for character and ticks bit for bit, so a change in
 * rounding, grouping or separators fails a row.
 */
#include "Tonaro/Presentation/ValueFormatting.h"

#include <QtTest>

#include <clocale>
#include <limits>
#include <optional>
#include <vector>

using namespace tonaro;
using namespace tonaro::ValueFormatting;

using OptionalText = std::optional<QString>;
using Ticks = std::vector<double>;
// The addColumn and QFETCH calls below carry values through Qt's meta-type system, so these types
// are declared to it at global scope, ahead of their first use as a column type.
Q_DECLARE_METATYPE(OptionalText)
Q_DECLARE_METATYPE(Ticks)
Q_DECLARE_METATYPE(tonaro::AudioFileInfo)
Q_DECLARE_METATYPE(std::optional<int64_t>)

namespace {
// Spain groups thousands with a full stop and the United States with a comma, so 44100 becomes
// 44.100 or 44,100 and a locale mix-up shows in the text.
const QLocale spanish(QLocale::Spanish, QLocale::Spain);
const QLocale english(QLocale::English, QLocale::UnitedStates);
const double infinity = std::numeric_limits<double>::infinity();
const double notANumber = std::numeric_limits<double>::quiet_NaN();
} // namespace

// Qt Test finds tests among the private slots, which is why the describe helper sits in a plain
// private section. A data slot must keep the name of its test plus _data, or the test runs without
// its rows.
class ValueFormattingTests : public QObject {
    Q_OBJECT

  private slots:
    // Labels that take the user's locale by default are checked under a Spanish one.
    void initTestCase() { QLocale::setDefault(spanish); }

    void frequencyLabel_data() {
        QTest::addColumn<double>("hertz");
        QTest::addColumn<bool>("precise");
        QTest::addColumn<QString>("expected");
        QTest::newRow("rounds to hertz") << 440.4 << false << "440 Hz";
        QTest::newRow("half rounds away from zero") << 440.5 << false << "441 Hz";
        // The unit is chosen from the unrounded value: 999.6 is below 1000, so it stays in hertz
        // and then rounds to 1000 Hz instead of becoming 1 kHz.
        QTest::newRow("999.6 stays in hertz") << 999.6 << false << "1000 Hz";
        QTest::newRow("whole kilohertz") << 1000.0 << false << "1 kHz";
        QTest::newRow("whole kilohertz, precise") << 1000.0 << true << "1.0 kHz";
        QTest::newRow("2 kHz") << 2000.0 << false << "2 kHz";
        QTest::newRow("2 kHz precise") << 2000.0 << true << "2.0 kHz";
        QTest::newRow("fraction keeps one decimal") << 2500.0 << false << "2.5 kHz";
        // Whether the decimal is dropped depends on the value and not on the printed digit: 11.025
        // kHz is not whole, so it keeps the .0 that 1000 Hz loses when precise is false.
        QTest::newRow("11 025 is not whole") << 11025.0 << false << "11.0 kHz";
        // Exact decimal rounding of the binary value, as printf does: 2.25 is exact and ties to even.
        QTest::newRow("printf rounding of a tie") << 2250.0 << false << "2.2 kHz";
        QTest::newRow("22 050") << 22050.0 << false << "22.1 kHz";
        QTest::newRow("zero") << 0.0 << false << "0 Hz";
    }
    void frequencyLabel() {
        QFETCH(double, hertz);
        QFETCH(bool, precise);
        QFETCH(QString, expected);
        // The namespace qualifier is needed: inside the class, the bare name would find the test
        // slot itself, which hides the function under test. The other tests qualify their calls
        // for the same reason.
        QCOMPARE(ValueFormatting::frequencyLabel(hertz, precise), expected);
    }

    void hertzLabel_data() {
        QTest::addColumn<double>("hertz");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("44 100, Spanish") << 44100.0 << spanish << "44.100 Hz";
        QTest::newRow("96 000, Spanish") << 96000.0 << spanish << "96.000 Hz";
        // Unlike frequencyLabel, which turns 440.5 into 441, this label drops the fraction, so
        // 44100.9 still reads 44.100.
        QTest::newRow("truncated, not rounded") << 44100.9 << spanish << "44.100 Hz";
        QTest::newRow("four digits grouped") << 8000.0 << spanish << "8.000 Hz";
        QTest::newRow("below a thousand") << 500.0 << spanish << "500 Hz";
        QTest::newRow("English groups with a comma") << 44100.0 << english << "44,100 Hz";
        QTest::newRow("C locale does not group") << 44100.0 << QLocale::c() << "44100 Hz";
    }
    void hertzLabel() {
        QFETCH(double, hertz);
        QFETCH(QLocale, locale);
        QFETCH(QString, expected);
        QCOMPARE(ValueFormatting::hertzLabel(hertz, locale), expected);
    }

    // Relies on initTestCase having made Spanish the default; no locale is passed, so the full
    // stop in the result can only come from there.
    void hertzLabelFollowsTheDefaultLocale() {
        QCOMPARE(ValueFormatting::hertzLabel(48000), QString("48.000 Hz"));
    }

    void decibelLabel_data() {
        QTest::addColumn<float>("decibels");
        QTest::addColumn<QString>("expected");
        // The f suffix matters: a streamed value must have exactly the type of its column, and a
        // plain -2.5 would be a double.
        QTest::newRow("-2.5 rounds away from zero") << -2.5f << "-3 dB";
        QTest::newRow("2.5 rounds away from zero") << 2.5f << "3 dB";
        // Rounding -0.4 gives a negative zero, whose sign must not reach the label as -0 dB.
        QTest::newRow("small negative is plain zero") << -0.4f << "0 dB";
        QTest::newRow("floor of the range") << -120.0f << "-120 dB";
    }
    void decibelLabel() {
        QFETCH(float, decibels);
        QFETCH(QString, expected);
        QCOMPARE(ValueFormatting::decibelLabel(decibels), expected);
    }

    void timeLabel_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("precise");
        QTest::addColumn<QString>("expected");
        QTest::newRow("negative counts as zero") << -3.0 << false << "0:00";
        QTest::newRow("negative, precise") << -3.0 << true << "0:00.0";
        QTest::newRow("truncates seconds") << 65.9 << false << "1:05";
        QTest::newRow("precise tenths") << 65.34 << true << "1:05.3";
        // Minutes are split off before the remainder is rounded, and the rounding does not carry:
        // 59.95 is 0 minutes plus 59.95 seconds, which prints as 60.0 and not as 1:00.0.
        QTest::newRow("remainder printed as is") << 59.95 << true << "0:60.0";
        // Minutes keep counting past 59: 3725 seconds is 62 × 60 + 5, hence 62:05.
        QTest::newRow("no hours") << 3725.0 << false << "62:05";
        QTest::newRow("padded below ten") << 5.04 << true << "0:05.0";
        QTest::newRow("not a number counts as zero") << notANumber << false << "0:00";
    }
    void timeLabel() {
        QFETCH(double, seconds);
        QFETCH(bool, precise);
        QFETCH(QString, expected);
        QCOMPARE(ValueFormatting::timeLabel(seconds, precise), expected);
    }

    void elapsedLabel_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("under a second") << 0.4 << "0 s";
        QTest::newRow("seconds only, fraction dropped") << 7.9 << "7 s";
        QTest::newRow("minutes and seconds") << 65.0 << "1 min 5 s";
        // A zero seconds part is left out only when there are minutes; 0.4 seconds still gives 0
        // s.
        QTest::newRow("zero seconds hidden") << 120.0 << "2 min";
        QTest::newRow("no hours") << 3725.0 << "62 min 5 s";
    }
    void elapsedLabel() {
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        QCOMPARE(ValueFormatting::elapsedLabel(seconds), expected);
    }

    void kbpsLabel_data() {
        QTest::addColumn<std::optional<int64_t>>("bitsPerSecond");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<OptionalText>("expected");
        QTest::newRow("absent") << std::optional<int64_t>() << spanish << OptionalText();
        QTest::newRow("zero is absent") << std::optional<int64_t>(0) << spanish << OptionalText();
        QTest::newRow("negative is absent") << std::optional<int64_t>(-5) << spanish << OptionalText();
        // Absence is decided on the bit rate before rounding: 0 gives no label, while 499 is
        // positive and so gives one, even though it rounds to 0 kbps.
        QTest::newRow("499 rounds to 0") << std::optional<int64_t>(499) << spanish << OptionalText("0 kbps");
        QTest::newRow("500 rounds up") << std::optional<int64_t>(500) << spanish << OptionalText("1 kbps");
        QTest::newRow("320 kbps") << std::optional<int64_t>(320000) << spanish << OptionalText("320 kbps");
        QTest::newRow("CD rate, Spanish")
            << std::optional<int64_t>(1411200) << spanish << OptionalText("1.411 kbps");
        QTest::newRow("CD rate, English")
            << std::optional<int64_t>(1411200) << english << OptionalText("1,411 kbps");
    }
    void kbpsLabel() {
        QFETCH(std::optional<int64_t>, bitsPerSecond);
        QFETCH(QLocale, locale);
        QFETCH(OptionalText, expected);
        QCOMPARE(ValueFormatting::kbpsLabel(bitsPerSecond, locale), expected);
    }

    void bitsLabel() {
        QCOMPARE(ValueFormatting::bitsLabel(std::nullopt), OptionalText());
        QCOMPARE(ValueFormatting::bitsLabel(24), OptionalText("24 bits"));
        QCOMPARE(ValueFormatting::bitsLabel(1411200), OptionalText("1411200 bits")); // plain, never grouped
    }

    void channelsLabel_data() {
        // Rows wrap their counts in qint64 because a bare literal would be an int and would not
        // match the column type.
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("mono") << qint64(1) << "Mono";
        QTest::newRow("stereo") << qint64(2) << "Estéreo";
        QTest::newRow("three") << qint64(3) << "3 canales";
        QTest::newRow("zero") << qint64(0) << "0 canales";
        // Six and eight channels are shown as surround layouts; other counts above two, and zero,
        // use the plural with the plain number.
        QTest::newRow("5.1") << qint64(6) << "5.1";
        QTest::newRow("7.1") << qint64(8) << "7.1";
        QTest::newRow("many, not grouped") << qint64(1024) << "1024 canales";
    }
    void channelsLabel() {
        QFETCH(qint64, count);
        QFETCH(QString, expected);
        QCOMPARE(ValueFormatting::channelsLabel(count), expected);
    }

    void fileSummary_data() {
        QTest::addColumn<AudioFileInfo>("info");
        QTest::addColumn<QString>("expected");
        AudioFileInfo flac;
        flac.codecName = "FLAC";
        flac.sampleRate = 96000;
        flac.bitsPerSample = 24;
        flac.channelCount = 2;
        QTest::newRow("lossless without bit rate") << flac << "FLAC · 96.000 Hz · 24 bits · Estéreo";

        // The stream index counts from zero and the label from one, so index 1 of 2 reads Pista 2
        // de 2. The sample size is not set, and its part disappears together with its separator.
        AudioFileInfo secondTrack;
        secondTrack.codecName = "AAC";
        secondTrack.bitrate = 256000;
        secondTrack.sampleRate = 48000;
        secondTrack.channelCount = 6;
        secondTrack.streamIndex = 1;
        secondTrack.streamCount = 2;
        QTest::newRow("second of two streams")
            << secondTrack << "AAC · 256 kbps · 48.000 Hz · 5.1 · Pista 2 de 2";

        // The codec name is never set here, yet the text starts with a separator: that first part
        // is kept even when empty, unlike the optional ones. A stream count of 1 adds no Pista
        // part.
        AudioFileInfo unnamed;
        unnamed.sampleRate = 22050;
        unnamed.channelCount = 1;
        unnamed.streamCount = 1;
        QTest::newRow("empty codec still takes its place") << unnamed << " · 22.050 Hz · Mono";
    }
    void fileSummary() {
        QFETCH(AudioFileInfo, info);
        QFETCH(QString, expected);
        QCOMPARE(ValueFormatting::fileSummary(info, spanish), expected);
    }

    void linearTicks_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<Ticks>("expected");
        // The count is a target, not a promise: 22050 / 8 is about 2756, which becomes a step of
        // 2000 and gives 12 ticks. In the next row 60 / 4 is 15, which becomes 20, so the step can
        // move either way to a round number.
        QTest::newRow("0…22 050 Hz by 2000")
            << 8 << 0.0 << 22050.0
            << Ticks{0, 2000, 4000, 6000, 8000, 10000, 12000, 14000, 16000, 18000, 20000, 22000};
        QTest::newRow("upper bound on a step is kept") << 4 << -60.0 << 0.0 << Ticks{-60, -40, -20, 0};
        // Here 49 / 5 is 9.8, giving a step of 10; ticks are multiples of the step within the
        // bounds, so they start at 10 and not at 3.
        QTest::newRow("first tick rounded up to a step") << 5 << 3.0 << 52.0 << Ticks{10, 20, 30, 40, 50};
        // Each value is first + i × step in one rounding; ten additions of 0.1 would end at
        // 0.9999999999999999.
        QTest::newRow("values do not accumulate rounding")
            << 10 << 0.0 << 1.0
            << Ticks{0.0, 0.1, 0.2, 0.30000000000000004, 0.4, 0.5, 0.6000000000000001, 0.7000000000000001,
                     0.8, 0.9, 1.0};
        // From here on, input that has no usable span or count must give an empty list.
        QTest::newRow("empty range") << 5 << 10.0 << 10.0 << Ticks{};
        QTest::newRow("reversed range") << 5 << 10.0 << 0.0 << Ticks{};
        QTest::newRow("zero count") << 0 << 0.0 << 10.0 << Ticks{};
        QTest::newRow("infinite bound") << 5 << 0.0 << infinity << Ticks{};
        QTest::newRow("not a number") << 5 << notANumber << 10.0 << Ticks{};
    }
    void linearTicks() {
        QFETCH(int, count);
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(Ticks, expected);
        // Exact comparison on purpose: the ticks become labels and grid lines.
        const Ticks ticks = ValueFormatting::linearTicks(count, lower, upper);
        // QVERIFY2 is used so that a failure prints the ticks actually produced.
        QVERIFY2(ticks == expected, qPrintable(describe(ticks)));
    }

    void logarithmicTicks_data() {
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<Ticks>("expected");
        QTest::newRow("audible range")
            << 20.0 << 20000.0 << Ticks{20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
        // Ticks follow 1, 2, 5 in each decade but start at 10, so 0 to 5 yields nothing although
        // 1, 2 and 5 would fit. A lower bound of zero is accepted despite having no logarithm.
        QTest::newRow("nothing below ten") << 0.0 << 5.0 << Ticks{};
        QTest::newRow("ten itself") << 0.0 << 10.0 << Ticks{10};
        QTest::newRow("bounds inclusive") << 20.0 << 100.0 << Ticks{20, 50, 100};
        QTest::newRow("infinite bound") << 20.0 << infinity << Ticks{};
    }
    void logarithmicTicks() {
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(Ticks, expected);
        const Ticks ticks = ValueFormatting::logarithmicTicks(lower, upper);
        QVERIFY2(ticks == expected, qPrintable(describe(ticks)));
    }

    void percentLabel_data() {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << "0 %";
        QTest::newRow("rounds to a whole percent") << 0.424 << "42 %";
        // 0.995 is 99.5 percent, which rounds up to 100.
        QTest::newRow("half a percent rounds up") << 0.995 << "100 %";
        QTest::newRow("below zero is zero") << -0.3 << "0 %";
        QTest::newRow("above one is a hundred") << 1.4 << "100 %";
        QTest::newRow("infinity is a hundred") << infinity << "100 %";
        QTest::newRow("not a number is zero") << notANumber << "0 %";
    }

    void percentLabel() {
        QFETCH(double, fraction);
        QFETCH(QString, expected);
        QCOMPARE(ValueFormatting::percentLabel(fraction), expected);
        // The same row is checked again with Arabic digits. The expectation is derived from the
        // Spanish text: chopping the last two characters of 42 % leaves 42, which is parsed and
        // written again by the Egyptian locale. Expected texts must therefore end in exactly one
        // space and the percent sign.
        QCOMPARE(ValueFormatting::percentLabel(fraction, QLocale(QLocale::Arabic, QLocale::Egypt)),
                 QLocale(QLocale::Arabic, QLocale::Egypt).toString(expected.chopped(2).toLongLong()) + " %");
    }

    void fixedPoint_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        QTest::newRow("three decimals") << 0.12345 << 3 << "0.123";
        QTest::newRow("zero") << 0.0 << 3 << "0.000";
        QTest::newRow("tie to even like printf") << 2.25 << 1 << "2.2";
        // The double nearest to 0.0005 lies slightly above it, so this is no tie and rounds up,
        // whereas 2.25 is stored exactly and goes to the even digit.
        QTest::newRow("binary value above the tie") << 0.0005 << 3 << "0.001";
    }
    void fixedPoint() {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        QCOMPARE(ValueFormatting::fixedPoint(value, decimals), expected);
    }

    // A process whose C locale writes decimal commas must still get full stops.
    void fixedPointIgnoresTheProcessLocale() {
        // A null locale only queries the current setting. The result is copied because later
        // setlocale calls may overwrite the buffer it points to.
        const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
        // German is tried only if Spanish is not installed. A failed setlocale changes nothing, so
        // skipping here leaves no locale to restore.
        if (!std::setlocale(LC_NUMERIC, "es_ES.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
            QSKIP("no locale with a decimal comma is installed");
        const QString text = ValueFormatting::frequencyLabel(2500, false);
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave the decimal comma active for the tests that follow.
        std::setlocale(LC_NUMERIC, previous.c_str());
        QCOMPARE(text, QString("2.5 kHz"));
    }

  private:
    // Seventeen significant digits identify a double uniquely, so a failure message can tell
    // 0.30000000000000004 from 0.3.
    static QString describe(const Ticks& ticks) {
        QStringList parts;
        for (double tick : ticks)
            parts << QString::number(tick, 'g', 17);
        return parts.join(u' ');
    }
};

// Supplies main with a QCoreApplication. The moc output is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(ValueFormattingTests)
#include "ValueFormattingTests.moc"
