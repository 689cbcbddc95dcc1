/*
 * Checks the Spanish texts built from a ComparisonResult: the offset, the one-line summary and the
 * labels of the frequency bands. Results are filled in by hand, so no audio is read and the
 * numbers reach the presenter exactly as written. The expected strings pin wording, order,
 * rounding and digit grouping together, so a change to any of them shows up here.
 */
#include "Tonaro/Presentation/ComparisonPresenter.h"

#include <QTest>

using namespace tonaro;

// The comparison's texts as the header and the poster read them, in Spanish with Spanish digit grouping.
class ComparisonPresenterTests : public QObject {
    Q_OBJECT

    const QLocale spanish{QLocale::Spanish, QLocale::Spain};

    // The fourth value is the correlation: 0.934 reads as 0.93 in the summary. The offset in
    // seconds is passed beside the frames, not worked out from them.
    static ComparisonResult aligned(int64_t offsetFrames, double offsetSeconds) {
        ComparisonResult result;
        result.alignment = {true, offsetFrames, offsetSeconds, 0.934, 0.99};
        return result;
    }

  private slots:
    void theOffsetSaysWhichFileStartsFirst_data() {
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        // The sign only picks "más tarde" or "antes"; the number itself is printed without it.
        // Frames are grouped with a point, while the seconds keep a decimal point and three
        // places: 0.02798 reads 0.028.
        QTest::newRow("later") << qint64(1234) << 0.02798 << "B empieza 1.234 muestras (0.028 s) más tarde";
        QTest::newRow("earlier") << qint64(-44100) << -1.0 << "B empieza 44.100 muestras (1.000 s) antes";
        QTest::newRow("none") << qint64(0) << 0.0 << "Sin desfase";
    }

    void theOffsetSaysWhichFileStartsFirst() {
        QFETCH(qint64, frames);
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        const ComparisonResult result = aligned(frames, seconds);
        QCOMPARE(ComparisonPresenter{result}.offsetLine(spanish), expected);
    }

    void theSummaryPutsIdentityFirstAndTheCommonBandLast() {
        ComparisonResult identical = aligned(0, 0.0);
        identical.bitIdentical = true;
        QCOMPARE(ComparisonPresenter{identical}.summaryLine(spanish),
                 QString("Idénticos: mismas muestras · Sin desfase · Alineados (correlación 0.93)"));

        // With the alignment left at its defaults, the summary still states a zero offset and then
        // says that the files share no audio. The identity line is empty, so it adds neither text
        // nor a separator.
        ComparisonResult apart;
        apart.sampleRatesDiffer = true;
        apart.commonBandLimit = 16000.0;
        QCOMPARE(ComparisonPresenter{apart}.summaryLine(spanish),
                 QString("Sin desfase · No alineados: no comparten audio, se comparan desde el principio · "
                         "Banda común hasta 16.0 kHz (frecuencias de muestreo distintas)"));
        QCOMPARE(ComparisonPresenter{apart}.identityLine(), QString());
    }

    void bandsReadAsRangesAndLevels() {
        // -0.4 rounds to zero and must read "0 dB", without a minus sign.
        const ComparisonResult::BandDifference low{0.0, 4000.0, -0.4};
        const ComparisonResult::BandDifference top{20000.0, std::nullopt, std::nullopt};
        QCOMPARE(ComparisonPresenter::bandLabel(low), QString("0 Hz–4 kHz"));
        QCOMPARE(ComparisonPresenter::bandValue(low), QString("0 dB"));
        QCOMPARE(ComparisonPresenter::bandLabel(top), QString("desde 20 kHz"));
        QCOMPARE(ComparisonPresenter::bandValue(top), QString("fuera de la banda común"));
    }
};

QTEST_GUILESS_MAIN(ComparisonPresenterTests)
#include "ComparisonPresenterTests.moc"
