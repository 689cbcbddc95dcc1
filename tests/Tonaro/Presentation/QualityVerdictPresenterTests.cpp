/*
 * Checks how a QualityReport turns into what the user reads: a category with its tone, a headline,
 * an explanation, detail labels and a line of evidence. Most tests are table driven: a _data
 * method fills rows, and Qt Test runs the method of the same name once per row. Reports come from
 * one builder with fixed defaults, and rows change just the fields they are about. The expected
 * texts are Spanish, so the default locale is set before the first test runs.
 */
#include "Tonaro/Presentation/QualityVerdictPresenter.h"

#include <QtTest>

#include <optional>

using namespace tonaro;

using Category = QualityVerdictPresenter::Category;
using Tone = QualityVerdictPresenter::Tone;
using Verdict = QualityReport::Verdict;
using Confidence = QualityReport::Confidence;
using OptionalText = std::optional<QString>;
// Test columns are stored as QVariant, which needs these types declared to Qt's meta-type system.
// The macro specializes a Qt template and therefore has to stand outside any namespace, which is
// why the report's type is written with tonaro:: in front.
Q_DECLARE_METATYPE(tonaro::QualityReport)
Q_DECLARE_METATYPE(Category)
Q_DECLARE_METATYPE(Tone)
Q_DECLARE_METATYPE(OptionalText)

namespace {

// Defaults that the expected texts rely on: a cutoff at 16000 Hz, a steepness of 40 dB, no
// declared bitrate and a sample rate of 44100 Hz. A row that expects "16.0 kHz" without setting a
// cutoff gets it from here, so changing these values changes many expectations. The effective
// depth comes before the declared one: 16, 24 means 16 bits used out of 24.
QualityReport report(Verdict verdict, Confidence confidence = Confidence::high, std::string codec = "FLAC",
                     std::optional<int64_t> effective = std::nullopt,
                     std::optional<int64_t> declared = std::nullopt) {
    return QualityReport(verdict, confidence, 16000, 40, effective, declared, std::nullopt, std::move(codec),
                         44100);
}

const QLocale spanish(QLocale::Spanish, QLocale::Spain);

} // namespace

// Inside the test methods QFETCH declares a local variable named report, which hides the builder
// of the same name. The builder is therefore called from the _data methods and from tests that
// fetch no report.
class QualityVerdictPresenterTests : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this once before the other tests. The verdict rows call headline() without a
    // locale and still expect Spanish grouping such as "44.100 Hz", so they must not depend on the
    // machine's own settings.
    void initTestCase() { QLocale::setDefault(spanish); }

    // One row per category rule: the category, its tone, and the headline and explanation the user reads.
    void verdicts_data() {
        // The values streamed into each row must follow this order and these types; Qt Test checks
        // them at run time, not when compiling.
        QTest::addColumn<QualityReport>("report");
        QTest::addColumn<Category>("category");
        QTest::addColumn<Tone>("tone");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("explanation");

        const QString fullBand =
            "El contenido llega hasta la frecuencia de Nyquist sin cortes ni bandas apagadas.";
        const QString wall =
            "Hay una pared abrupta típica de un códec con pérdida: el archivo fue transcodificado.";
        const QString deadBands =
            "Llega a los agudos, pero con bandas apagadas típicas de un AAC/MP3 de alto bitrate.";
        const QString recodedReason =
            "El bitrate declarado es mayor que la calidad real: se recodificó desde un archivo peor.";

        // An unmeasured effective depth is not taken as padding: with 24 bits declared and nothing
        // measured the file still counts as genuine.
        QTest::newRow("lossless, depth not measured")
            << report(Verdict::lossless(), Confidence::high, "FLAC", std::nullopt, 24) << Category::lossless
            << Tone::Positive << "FLAC lossless genuino" << fullBand;
        QTest::newRow("lossless, all bits used")
            << report(Verdict::lossless(), Confidence::high, "FLAC", 24, 24) << Category::lossless
            << Tone::Positive << "FLAC lossless genuino" << fullBand;
        // 16 effective bits against 24 declared change the category, the tone and the headline.
        // The explanation stays that of a genuine file, because padding says nothing about the
        // spectrum.
        QTest::newRow("lossless with padding bits")
            << report(Verdict::lossless(), Confidence::high, "FLAC", 16, 24) << Category::losslessPadded
            << Tone::Warning << "Lossless, pero con bits de relleno" << fullBand;
        QTest::newRow("fake lossless, high confidence")
            << report(Verdict::fakeLossless(LossyEstimate::high)) << Category::fakeLossless << Tone::Negative
            << "FLAC falso: viene de 224–256 kbps" << wall;
        // Medium confidence keeps the firm category and the negative tone; the next row shows that
        // low confidence softens both.
        QTest::newRow("fake lossless, medium confidence")
            << report(Verdict::fakeLossless(LossyEstimate::standard), Confidence::medium)
            << Category::fakeLossless << Tone::Negative << "FLAC falso: viene de ~128 kbps" << wall;
        // At low confidence the headline says "Posible", and the explanation speaks of dead bands
        // instead of a wall.
        QTest::newRow("fake lossless, low confidence")
            << report(Verdict::fakeLossless(LossyEstimate::veryHigh), Confidence::low)
            << Category::possibleFakeLossless << Tone::Warning << "Posible FLAC falso (origen ~320 kbps)"
            << deadBands;
        // 0.377 is 37.7 %, and the headline drops the fraction to give 37 %. The evidence line
        // rounds instead, so the two can differ by one for the same share.
        QTest::newRow("mixed sources truncate the share")
            << report(Verdict::partiallyLossy(LossyEstimate::good, 0.377)) << Category::partiallyLossy
            << Tone::Negative << "FLAC mezclado: 37 % viene de 160–192 kbps"
            << "Algunos tramos tienen la pared de un códec con pérdida: el archivo se armó con fuentes "
               "mezcladas.";
        // 0.29 × 100 is 28.999999999999996 in binary: a whole share must not read one percent low.
        QTest::newRow("mixed sources, share just below a whole number in binary")
            << report(Verdict::partiallyLossy(LossyEstimate::veryLow, 0.29)) << Category::partiallyLossy
            << Tone::Negative << "FLAC mezclado: 29 % viene de ≤ 64 kbps"
            << "Algunos tramos tienen la pared de un códec con pérdida: el archivo se armó con fuentes "
               "mezcladas.";
        QTest::newRow("upsampled, grouped sample rate")
            << report(Verdict::upsampled(44100)) << Category::upsampled << Tone::Warning
            << "Reescalado desde 44.100 Hz"
            << "No hay contenido por encima de la frecuencia de un muestreo menor: la alta resolución es "
               "ficticia.";
        // The flag after the estimate tells whether the real quality fits the declared bitrate:
        // true gives the honest category, false the re-encoded ones below.
        QTest::newRow("honest lossy")
            << report(Verdict::lossy(LossyEstimate::veryHigh, true), Confidence::high, "MP3")
            << Category::lossyHonest << Tone::Positive << "MP3 auténtico (~320 kbps)"
            << "El ancho de banda corresponde al bitrate declarado: no hay engaño.";
        QTest::newRow("re-encode, medium confidence")
            << report(Verdict::lossy(LossyEstimate::low, false), Confidence::medium, "MP3")
            << Category::recoded << Tone::Negative << "Re-codificado: calidad real ~96 kbps" << recodedReason;
        // The same verdict as in the row above; low confidence alone turns "Re-codificado" into
        // "Posible re-codificación" and the tone from negative to warning.
        QTest::newRow("re-encode, low confidence")
            << report(Verdict::lossy(LossyEstimate::low, false), Confidence::low, "MP3")
            << Category::possiblyRecoded << Tone::Warning << "Posible re-codificación: suena a ~96 kbps"
            << recodedReason;
        // The limit is half the sample rate: 22050 / 2 = 11025 Hz, shown as 11.0 kHz. In the next
        // row 16000 / 2 is a whole 8 kHz and is written without decimals.
        QTest::newRow("low sample rate, fractional half")
            << report(Verdict::lowSampleRate(22050)) << Category::lowSampleRate << Tone::Negative
            << "Calidad baja: muestreo de 22.050 Hz"
            << "Con este muestreo el audio solo puede llegar hasta 11.0 kHz.";
        QTest::newRow("low sample rate, whole half")
            << report(Verdict::lowSampleRate(16000)) << Category::lowSampleRate << Tone::Negative
            << "Calidad baja: muestreo de 16.000 Hz"
            << "Con este muestreo el audio solo puede llegar hasta 8 kHz.";
        QTest::newRow("inconclusive")
            << report(Verdict::inconclusive(), Confidence::low) << Category::inconclusive << Tone::Neutral
            << "No concluyente"
            << "El corte es gradual: puede ser un master filtrado o una grabación antigua.";
        // The codec name is placed at the start of the headline as it is. An empty one leaves the
        // blank that followed it, and the text is not trimmed.
        QTest::newRow("empty codec leaves a leading blank")
            << report(Verdict::lossless(), Confidence::high, "") << Category::lossless << Tone::Positive
            << " lossless genuino" << fullBand;
        // Chained calls to QString::arg() would look for markers in text already inserted, so the
        // "%2" of this codec name could be replaced by the estimate. The name and the estimate
        // have to be filled in without rescanning either.
        QTest::newRow("codec name with a placeholder stays literal")
            << report(Verdict::fakeLossless(LossyEstimate::low), Confidence::high, "X%2")
            << Category::fakeLossless << Tone::Negative << "X%2 falso: viene de ~96 kbps" << wall;
    }
    void verdicts() {
        QFETCH(QualityReport, report);
        QFETCH(Category, category);
        QFETCH(Tone, tone);
        QFETCH(QString, headline);
        QFETCH(QString, explanation);
        const QualityVerdictPresenter presenter{report};
        QCOMPARE(presenter.category(), category);
        // The tone is a static function of the category, so confidence can affect it only by way
        // of the category.
        QCOMPARE(QualityVerdictPresenter::tone(presenter.category()), tone);
        QCOMPARE(presenter.headline(), headline);
        QCOMPARE(presenter.explanation(), explanation);
        // A report is suspicious exactly when its category warns or is negative.
        QCOMPARE(report.isSuspicious(), tone == Tone::Warning || tone == Tone::Negative);
    }

    void categories_data() {
        QTest::addColumn<Category>("category");
        QTest::addColumn<QString>("rawValue");
        QTest::addColumn<QString>("title");
        QTest::addColumn<Tone>("tone");
        QTest::addColumn<int>("order");
        // The position of a row is part of the expectation: it is the category's sorting order and
        // its index in allCategories. Moving a row, or inserting one in the middle, changes what
        // is expected of those after it.
        const struct {
            Category category;
            const char* rawValue;
            const char* title;
            Tone tone;
        } table[] = {
            {Category::lossless, "lossless", "Lossless genuino", Tone::Positive},
            {Category::losslessPadded, "losslessPadded", "Lossless con relleno", Tone::Warning},
            {Category::fakeLossless, "fakeLossless", "Lossless falso", Tone::Negative},
            {Category::possibleFakeLossless, "possibleFakeLossless", "Posible lossless falso", Tone::Warning},
            {Category::partiallyLossy, "partiallyLossy", "Lossless mezclado", Tone::Negative},
            {Category::upsampled, "upsampled", "Hi-res falso", Tone::Warning},
            {Category::lossyHonest, "lossyHonest", "Con pérdida auténtico", Tone::Positive},
            {Category::recoded, "recoded", "Re-codificado", Tone::Negative},
            {Category::possiblyRecoded, "possiblyRecoded", "Posible re-codificado", Tone::Warning},
            {Category::lowSampleRate, "lowSampleRate", "Muestreo bajo", Tone::Negative},
            {Category::inconclusive, "inconclusive", "No concluyente", Tone::Neutral},
        };
        // Counts up with each row, from 0 for lossless to 10 for inconclusive.
        int order = 0;
        for (const auto& row : table)
            QTest::newRow(row.rawValue)
                << row.category << row.rawValue << QString(row.title) << row.tone << order++;
    }
    // Raw names must survive the round trip from category to name and back. The order is checked
    // both ways, as the number given for the category and as the place where the list holds it, so
    // neither can change alone.
    void categories() {
        QFETCH(Category, category);
        QFETCH(QString, rawValue);
        QFETCH(QString, title);
        QFETCH(Tone, tone);
        QFETCH(int, order);
        QCOMPARE(QualityVerdictPresenter::rawValue(category), rawValue);
        QCOMPARE(QualityVerdictPresenter::categoryFromRawValue(rawValue), std::optional<Category>(category));
        QCOMPARE(QualityVerdictPresenter::title(category), title);
        QCOMPARE(QualityVerdictPresenter::tone(category), tone);
        QCOMPARE(QualityVerdictPresenter::order(category), order);
        QCOMPARE(QualityVerdictPresenter::allCategories[static_cast<size_t>(order)], category);
    }

    // Matching is exact: a capital letter or a title without its blank is not recognized. Unknown
    // names, the empty one included, give no value instead of falling back to some category.
    void unknownCategoryNames() {
        for (const char* name : {"", "Lossless", "losslessgenuino", "error"})
            QCOMPARE(QualityVerdictPresenter::categoryFromRawValue(QString(name)), std::optional<Category>());
    }

    void toneNames() {
        QCOMPARE(QualityVerdictPresenter::rawValue(Tone::Positive), QString("positive"));
        QCOMPARE(QualityVerdictPresenter::rawValue(Tone::Warning), QString("warning"));
        QCOMPARE(QualityVerdictPresenter::rawValue(Tone::Negative), QString("negative"));
        QCOMPARE(QualityVerdictPresenter::rawValue(Tone::Neutral), QString("neutral"));
    }

    void details_data() {
        QTest::addColumn<QualityReport>("report");
        QTest::addColumn<QString>("confidence");
        QTest::addColumn<QString>("steepness");
        QTest::addColumn<OptionalText>("bitDepth");
        // Takes the report by value and returns the changed copy, so a row can adjust a field in
        // the middle of its expression.
        auto withSteepness = [](QualityReport value, double steepness) {
            value.cutoffSteepness = steepness;
            return value;
        };
        // Halves round away from zero: -2.5 reads -3 dB here and 2.5 reads 3 dB in the next row.
        // Rounding halves to even would give -2 and 2.
        QTest::newRow("padded depth, negative half steepness")
            << withSteepness(report(Verdict::lossless(), Confidence::low, "FLAC", 16, 24), -2.5)
            << "Confianza baja"
            << "-3 dB" << OptionalText("16 de 24 bits");
        QTest::newRow("full depth, positive half steepness")
            << withSteepness(report(Verdict::lossless(), Confidence::medium, "FLAC", 24, 24), 2.5)
            << "Confianza media"
            << "3 dB" << OptionalText("24 bits reales");
        // With no measured depth the label gives the declared bits alone, without "reales", which
        // is kept for a measured match.
        QTest::newRow("only declared depth")
            << withSteepness(report(Verdict::lossless(), Confidence::high, "FLAC", std::nullopt, 24), 41.4)
            << "Confianza alta"
            << "41 dB" << OptionalText("24 bits");
        // The 16 is a measured depth, but without a declared one there is nothing to compare it
        // with and the label is absent. The steepness of -0.4 must read "0 dB", not "-0 dB".
        QTest::newRow("no declared depth")
            << withSteepness(report(Verdict::lossy(LossyEstimate::good, true), Confidence::high, "MP3", 16),
                             -0.4)
            << "Confianza alta"
            << "0 dB" << OptionalText();
    }
    void details() {
        QFETCH(QualityReport, report);
        QFETCH(QString, confidence);
        QFETCH(QString, steepness);
        QFETCH(OptionalText, bitDepth);
        const QualityVerdictPresenter presenter{report};
        QCOMPARE(presenter.confidenceLabel(), confidence);
        QCOMPARE(presenter.steepnessLabel(), steepness);
        // Compared as an optional, so a missing label is told apart from an empty one.
        QCOMPARE(presenter.bitDepthLabel(), bitDepth);
    }

    // What decided, one row per category and per way the category's numbers can be missing.
    void evidence_data() {
        QTest::addColumn<QualityReport>("report");
        QTest::addColumn<QString>("evidence");
        // Applies a change to a copy of the report and returns the copy. The change is a generic
        // parameter, so each row can pass its own lambda; the lambda must take the report by
        // reference, or its edits would be lost.
        auto with = [](QualityReport value, auto change) {
            change(value);
            return value;
        };
        // 16 stretches of 1.5 s: six with a wall near 16 kHz, one at 12 kHz, two too quiet to judge.
        std::vector<SegmentEvidence> mixed;
        // The third field is whether the stretch could be judged; it is false for the last two.
        // The six close walls run from 15950 to 16050 Hz in steps of 20. Together with the one at
        // 12000 their median is 15990 Hz, which reads 16.0 kHz, while their mean would be pulled
        // down to about 15.4 kHz.
        for (int i = 0; i < 16; ++i) {
            SegmentEvidence segment{i * 1.5, (i + 1) * 1.5, i < 14, std::nullopt};
            if (i < 6)
                segment.wallFrequency = 15950.0 + i * 20.0;
            else if (i == 6)
                segment.wallFrequency = 12000.0;
            mixed.push_back(segment);
        }

        // Frequencies are rounded to one decimal: 21960 Hz reads 22.0 kHz. The 44.1 kHz is the
        // builder's sample rate.
        QTest::newRow("genuine lossless: how far the content reaches")
            << with(report(Verdict::lossless()), [](QualityReport& r) { r.cutoffFrequency = 21960; })
            << "Contenido hasta 22.0 kHz en un archivo de 44.1 kHz";
        QTest::newRow("padding bits: the bits really used")
            << report(Verdict::lossless(), Confidence::high, "FLAC", 16, 24) << "16 bits reales de 24 declarados";
        QTest::newRow("fake lossless: the wall and its drop")
            << with(report(Verdict::fakeLossless(LossyEstimate::standard)),
                    [](QualityReport& r) { r.cutoffSteepness = 61.6; })
            << "Pared en 16.0 kHz con una caída de 62 dB";
        // Each lossy-sourced verdict names the measurement that decided it, whatever the others measured.
        using Finding = QualityReport::Finding;
        // The share of crossings is filled in as well, yet the text must not mention it, because
        // the finding selects the holes. 0.046 rounds to 5 %.
        QTest::newRow("possibly fake: the dead cells of the top band")
            << with(report(Verdict::fakeLossless(LossyEstimate::veryHigh), Confidence::low),
                    [](QualityReport& r) {
                        r.cutoffFrequency = 21600;
                        r.spectralHoleRatio = 0.046;
                        r.wallCrossingShare = 0.12;
                        r.finding = Finding::spectralHoles;
                    })
            << "Huecos en el 5 % de la banda alta; contenido hasta 21.6 kHz";
        // The drop of 8 dB is set but must stay out of the text: describing a wall here would name
        // something that did not decide the verdict.
        QTest::newRow("fake at medium confidence by its holes: the holes, not a wall it lacks")
            << with(report(Verdict::fakeLossless(LossyEstimate::good), Confidence::medium),
                    [](QualityReport& r) {
                        r.cutoffFrequency = 18400;
                        r.cutoffSteepness = 8;
                        r.spectralHoleRatio = 0.061;
                        r.finding = Finding::spectralHoles;
                    })
            << "Huecos en el 6 % de la banda alta; contenido hasta 18.4 kHz";
        // The crossing share is rounded, 0.338 to 34 %, and the cutoff goes from 21189 Hz to 21.2
        // kHz. The small hole ratio is left unmentioned.
        QTest::newRow("possibly fake: a cutoff that content crosses now and then")
            << with(report(Verdict::fakeLossless(LossyEstimate::veryHigh), Confidence::low),
                    [](QualityReport& r) {
                        r.cutoffFrequency = 21189;
                        r.spectralHoleRatio = 0.003;
                        r.wallCrossingShare = 0.338;
                        r.finding = Finding::wallCrossing;
                    })
            << "Corte en 21.2 kHz que el contenido cruza en el 34 % de los instantes: la banda de un códec, "
               "no un filtro fijo";
        // Holes and crossings are both measured here too, but flatTopWall makes the text speak of
        // the wall and its drop, 41.2 dB rounded to 41.
        QTest::newRow("possibly fake: a flat band up to a high wall, as a codec's low-pass")
            << with(report(Verdict::fakeLossless(LossyEstimate::veryHigh), Confidence::low),
                    [](QualityReport& r) {
                        r.cutoffFrequency = 20420;
                        r.cutoffSteepness = 41.2;
                        r.spectralHoleRatio = 0.004;
                        r.wallCrossingShare = 0.088;
                        r.finding = Finding::flatTopWall;
                    })
            << "Pared en 20.4 kHz con una caída de 41 dB tras una banda llana, como la de un códec";
        // Takes only the first six stretches, which all have a wall near 16 kHz, hence 6 of 6. The
        // cutoff of 19800 Hz must not appear: the frequency shown comes from the walls of the
        // stretches.
        QTest::newRow("fake: the same wall in every stretch")
            << with(report(Verdict::fakeLossless(LossyEstimate::standard), Confidence::high),
                    [&](QualityReport& r) {
                        r.cutoffFrequency = 19800;
                        r.cutoffSteepness = 14;
                        r.segments = std::vector<SegmentEvidence>(mixed.begin(), mixed.begin() + 6);
                        r.finding = Finding::segmentWalls;
                    })
            << "6 de 6 tramos con pared cerca de 16.0 kHz";
        // The finding still points at the stretches, but the list is absent, so the text falls
        // back to the report's own cutoff, the builder's 16000 Hz, and its drop.
        QTest::newRow("fake by the stretches, read back without them: the cutoff")
            << with(report(Verdict::fakeLossless(LossyEstimate::standard), Confidence::high),
                    [](QualityReport& r) {
                        r.cutoffSteepness = 14;
                        r.finding = Finding::segmentWalls;
                    })
            << "Pared en 16.0 kHz con una caída de 14 dB";
        // Of the 16 stretches 14 could be judged, and that is the total shown. The wall at 12 kHz
        // is among the judged ones but too far from the median to count as agreeing, which leaves
        // 6.
        QTest::newRow("mixed sources: agreeing stretches of the judged ones, near the walls' median")
            << with(report(Verdict::partiallyLossy(LossyEstimate::standard, 6.0 / 14.0)),
                    [&](QualityReport& r) { r.segments = mixed; })
            << "6 de 14 tramos con pared cerca de 16.0 kHz";
        // Without stretches to count, the share kept in the verdict is shown instead, rounded:
        // 0.375 is 37.5 % and reads 38 %.
        QTest::newRow("mixed sources without the stretches (a report read back from a scan)")
            << report(Verdict::partiallyLossy(LossyEstimate::standard, 0.375))
            << "38 % de los tramos con la pared de ~128 kbps";
        // The upper limit is half the original rate, 48000 / 2 = 24.0 kHz, and not half of the
        // file's own 96 kHz.
        QTest::newRow("upsampled: the content of the lower rate")
            << with(report(Verdict::upsampled(48000)),
                    [](QualityReport& r) {
                        r.cutoffFrequency = 22800;
                        r.sampleRate = 96000;
                    })
            << "Contenido hasta 22.8 kHz en un archivo de 96 kHz; nada por encima de 24.0 kHz";
        // The declared bitrate is held in bits per second and shown in thousands, 128000 as 128
        // kbps.
        QTest::newRow("honest lossy: the cut matches the declared rate")
            << with(report(Verdict::lossy(LossyEstimate::standard, true), Confidence::high, "MP3"),
                    [](QualityReport& r) { r.declaredBitrate = 128000; })
            << "Corte en 16.0 kHz, acorde con los 128 kbps declarados";
        // With no declared bitrate there is nothing to agree with, so the cut is matched to the
        // estimate's own range.
        QTest::newRow("honest lossy without a declared rate")
            << report(Verdict::lossy(LossyEstimate::standard, true), Confidence::medium, "MP3")
            << "Corte en 16.0 kHz, propio de ~128 kbps";
        // Gives both sides of the contradiction: the rate that the cut suggests and the higher one
        // that the file declares.
        QTest::newRow("re-encoded: the cut against the declared rate")
            << with(report(Verdict::lossy(LossyEstimate::standard, false), Confidence::high, "MP3"),
                    [](QualityReport& r) { r.declaredBitrate = 320000; })
            << "Corte en 16.0 kHz, propio de ~128 kbps; declara 320 kbps";
        QTest::newRow("possibly re-encoded")
            << with(report(Verdict::lossy(LossyEstimate::good, false), Confidence::low, "AAC"),
                    [](QualityReport& r) { r.declaredBitrate = 256000; })
            << "Corte en 16.0 kHz, propio de 160–192 kbps; declara 256 kbps";
        QTest::newRow("low sample rate: the band it allows")
            << report(Verdict::lowSampleRate(22050)) << "Muestreo de 22.050 Hz: nada por encima de 11.0 kHz";
        // Same verdict and confidence as the next row; the cutoff and the steepness are what
        // differ. A shallow drop, 9.6 dB rounded to 10, is described as gradual and without a
        // wall.
        QTest::newRow("inconclusive: a gradual roll-off")
            << with(report(Verdict::inconclusive(), Confidence::low),
                    [](QualityReport& r) {
                        r.cutoffFrequency = 19000;
                        r.cutoffSteepness = 9.6;
                    })
            << "Caída gradual de 10 dB hasta 19.0 kHz, sin pared";
        // At 37 dB the drop is too steep to be called gradual, so the text explains why it is
        // still not taken for a codec's wall. The 750 Hz is part of the wording, not a value set
        // in this report.
        QTest::newRow("inconclusive: a steep drop that slopes in from lower down")
            << with(report(Verdict::inconclusive(), Confidence::low),
                    [](QualityReport& r) {
                        r.cutoffFrequency = 20680;
                        r.cutoffSteepness = 37.2;
                    })
            << "Caída de 37 dB hasta 20.7 kHz que empieza más de 750 Hz antes: de un conversor o un filtro, no "
               "de un códec";
    }
    // Passes the locale explicitly, unlike the calls to headline() and explanation() in
    // verdicts().
    void evidence() {
        QFETCH(QualityReport, report);
        QFETCH(QString, evidence);
        QCOMPARE(QualityVerdictPresenter{report}.evidence(spanish), evidence);
    }

    // A locale given by the caller wins over the Spanish default set in initTestCase(). It affects
    // the grouping of digits, 48,000 instead of 48.000; the words stay Spanish.
    void headlineGroupsInTheGivenLocale() {
        const QualityVerdictPresenter presenter{report(Verdict::upsampled(48000))};
        QCOMPARE(presenter.headline(QLocale(QLocale::English, QLocale::UnitedStates)),
                 QString("Reescalado desde 48,000 Hz"));
    }
};

// Runs on a QCoreApplication, so no display is needed. The .moc include that follows is required
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(QualityVerdictPresenterTests)
#include "QualityVerdictPresenterTests.moc"
