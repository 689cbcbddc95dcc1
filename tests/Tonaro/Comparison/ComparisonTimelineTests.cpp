#include "Tonaro/Comparison/ComparisonTimeline.h"

#include <QTest>

using namespace tonaro;

using Span = std::pair<double, double>;
Q_DECLARE_METATYPE(Span)

// Where A, B and their difference sit on the shared time axis, for B later, earlier and in step.
class ComparisonTimelineTests : public QObject {
    Q_OBJECT

  private slots:
    void picturesSitWhereTheOffsetPutsThem_data() {
        QTest::addColumn<double>("firstDuration");
        QTest::addColumn<double>("secondDuration");
        QTest::addColumn<double>("offsetSeconds");
        QTest::addColumn<double>("overlapSeconds");
        QTest::addColumn<double>("axisDuration");
        QTest::addColumn<Span>("first");
        QTest::addColumn<Span>("second");
        QTest::addColumn<Span>("difference");
        // B has a second of silence in front: it starts a second before A in A's clock.
        QTest::newRow("B starts later") << 4.0 << 5.0 << 1.0 << 4.0 << 5.0 << Span{0.2, 1.0} << Span{0.0, 1.0}
                                        << Span{0.2, 1.0};
        // B lacks A's first second: it starts a second after A.
        QTest::newRow("B starts earlier") << 4.0 << 3.0 << -1.0 << 3.0 << 4.0 << Span{0.0, 1.0}
                                          << Span{0.25, 1.0} << Span{0.25, 1.0};
        QTest::newRow("in step, B shorter") << 4.0 << 2.0 << 0.0 << 2.0 << 4.0 << Span{0.0, 1.0}
                                            << Span{0.0, 0.5} << Span{0.0, 0.5};
    }

    void picturesSitWhereTheOffsetPutsThem() {
        QFETCH(double, firstDuration);
        QFETCH(double, secondDuration);
        QFETCH(double, offsetSeconds);
        QFETCH(double, overlapSeconds);
        QFETCH(double, axisDuration);
        QFETCH(Span, first);
        QFETCH(Span, second);
        QFETCH(Span, difference);
        ComparisonResult result;
        result.alignment.aligned = true;
        result.alignment.offsetSeconds = offsetSeconds;
        result.overlapSeconds = overlapSeconds;
        const ComparisonTimeline timeline =
            ComparisonTimeline::of(result, firstDuration, secondDuration, 22050.0, 16000.0, 16000.0);
        QCOMPARE(timeline.axisDuration(), axisDuration);
        QCOMPARE(timeline.timeSpan(ComparisonPane::first), first);
        QCOMPARE(timeline.timeSpan(ComparisonPane::second), second);
        QCOMPARE(timeline.timeSpan(ComparisonPane::difference), difference);
        // The stacked pictures share the higher top; the difference has the common band's.
        QCOMPARE(timeline.axisNyquist(false), 22050.0);
        QCOMPARE(timeline.axisNyquist(true), 16000.0);
    }

    void anEmptyTimelineSpansTheWholeAxis() {
        QCOMPARE(ComparisonTimeline{}.timeSpan(ComparisonPane::second), (Span{0.0, 1.0}));
    }
};

QTEST_GUILESS_MAIN(ComparisonTimelineTests)
#include "ComparisonTimelineTests.moc"
