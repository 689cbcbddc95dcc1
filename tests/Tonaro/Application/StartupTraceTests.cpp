/*
 * Checks two parts of the start-up trace: working out a process's start time from stat text and a
 * tick rate, and writing milestone lines. The first is fed made-up text, so no real process is
 * read. The second writes through a C stream to a temporary file, which is closed and read back.
 */
#include "Tonaro/Application/StartupTrace.h"

#include "support/TemporaryDirectory.h"

#include <QTest>

#include <cstdio>
#include <fstream>
#include <iterator>

using namespace tonaro;
using namespace tonaro::testing;

// The start-up trace reads the process's start from its /proc stat line and prints one line a milestone, only
// when enabled.
class StartupTraceTests : public QObject {
    Q_OBJECT

  private slots:
    void theProcessStartIsReadFromTheStatLine_data() {
        QTest::addColumn<QString>("statText");
        QTest::addColumn<long>("ticksPerSecond");
        QTest::addColumn<double>("expectedSeconds"); // negative: no answer
        // After the name come the state, 18 numbers and then the start time, field 22 of the stat
        // line, in clock ticks: 12345 ticks at 100 a second are 123.45 seconds.
        const QString tail = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 %1 19 20";
        QTest::newRow("plain name") << QString("42 (tonaro)" + tail.arg(12345)) << 100L << 123.45;
        // The name itself may hold spaces and parentheses, so the fields must be counted from the
        // last closing one; 500 ticks at 250 a second give 2 seconds.
        QTest::newRow("name with spaces and parentheses")
            << QString("42 (a) b (c)" + tail.arg(500)) << 250L << 2.0;
        QTest::newRow("no name") << QString("42 tonaro S 1 2") << 100L << -1.0;
        QTest::newRow("too few fields") << QString("42 (tonaro) S 1 2 3") << 100L << -1.0;
        QTest::newRow("start time not a number") << QString("42 (tonaro)" + tail.arg("x1")) << 100L << -1.0;
        // A rate of zero must give no answer instead of a division by zero.
        QTest::newRow("no tick rate") << QString("42 (tonaro)" + tail.arg(100)) << 0L << -1.0;
    }

    void theProcessStartIsReadFromTheStatLine() {
        QFETCH(QString, statText);
        QFETCH(long, ticksPerSecond);
        QFETCH(double, expectedSeconds);
        const std::optional<double> start =
            StartupTrace::processStartSeconds(statText.toStdString(), ticksPerSecond);
        // Ends here, as there is no value to read below.
        if (expectedSeconds < 0) {
            QVERIFY(!start);
            return;
        }
        QVERIFY(start);
        QCOMPARE(*start, expectedSeconds);
    }

    void milestonesArePrintedOnlyWhenEnabled() {
        // Times are rounded to one decimal: 1234.56 becomes 1234.6 and 80.04 becomes 80.0.
        QCOMPARE(StartupTrace::line(1234.56, 80.04, "main entered"),
                 std::string("tonaro-startup: 1234.6 ms cpu 80.0 ms main entered\n"));

        TemporaryDirectory folder;
        const std::filesystem::path path = folder / "trace.txt";
        {
            std::FILE* output = std::fopen(path.c_str(), "w");
            QVERIFY(output);
            // Given the same open stream as the enabled trace, so only the flag can keep its line
            // out.
            StartupTrace(false, output).mark("hidden");
            const StartupTrace trace(true, output);
            trace.mark("first");
            trace.mark("second");
            // Closing flushes the stream; read earlier, the file could still lack the lines.
            std::fclose(output);
        }
        std::ifstream file(path);
        const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        QVERIFY(text.find("hidden") == std::string::npos);
        const std::size_t first = text.find(" first\n");
        QVERIFY(first != std::string::npos);
        QVERIFY(text.find(" second\n") > first);
        // Searching backwards from position 0 can only match at the very start, so this tests the
        // prefix of the text.
        QCOMPARE(text.rfind("tonaro-startup: ", 0), size_t(0));
    }
};

QTEST_GUILESS_MAIN(StartupTraceTests)
#include "StartupTraceTests.moc"
