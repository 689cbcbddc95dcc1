/*
 * Turns the verdict, confidence and measurements of one quality report into the texts a user
 * reads, with Spanish as the source language of the translations. The raw verdict and the
 * confidence are first merged into one category, which then selects the headline and the evidence
 * and can be passed on for a title and a tone. The explanation goes back to the raw verdict case
 * instead, and the evidence for a false lossless file also depends on the finding that decided it.
 * Nothing is cached and no method changes the report, so calls may come in any order and follow
 * the report's current contents.
 */
#include "Tonaro/Presentation/QualityVerdictPresenter.h"

#include "Tonaro/Presentation/ValueFormatting.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tonaro {

namespace {

using Category = QualityVerdictPresenter::Category;
using Tone = QualityVerdictPresenter::Tone;
using Case = QualityReport::Verdict::Case;

// Headline and evidence both name an estimate through this conversion, so the same source or
// quality reads alike in the two lines.
QString label(LossyEstimate estimate) {
    return QString::fromStdString(bitrateLabel(estimate));
}

// Looks a text up under the same context name as the full translate calls below. Qt returns the
// source text itself when no translation is installed, so the Spanish literal is also the
// fallback.
QString tr(const char* text) {
    return QCoreApplication::translate("QualityVerdictPresenter", text);
}

// "6 de 16 tramos con pared cerca de 16.0 kHz": of the analysed stretches, those whose wall the verdict
// counts (agreeing, or all stretches with a wall when not given), and the walls' median as the mixed-source
// analysis takes it (the upper one of an even count). Empty when no stretch shows a wall.
QString segmentWallsLine(const QualityReport& report, std::optional<double> agreeingFraction) {
    // The walls and the analysed stretches are tallied separately: a stretch that was analysed but
    // has no wall raises the total alone, which is how "6 de 16" comes about.
    std::vector<double> walls;
    qint64 analysed = 0;
    for (const SegmentEvidence& segment : report.segments) {
        analysed += segment.isAnalysed ? 1 : 0;
        if (segment.wallFrequency)
            walls.push_back(*segment.wallFrequency);
    }
    // An empty list would make the median's index invalid, and a total of zero would give a
    // meaningless "de 0". Callers take the empty string as the sign to use another sentence.
    if (walls.empty() || analysed == 0)
        return {};
    std::sort(walls.begin(), walls.end());
    // Needs the sorted order from the line above. Walls at 15.8, 16.0, 16.2 and 16.4 kHz give
    // index 2, so the label reads 16.2 kHz.
    const double median = walls[walls.size() / 2];
    // Turns the share back into a whole count of stretches: 0.375 of 16 is 6. Rounding absorbs a
    // fraction that was stored slightly off, where truncation could lose one stretch.
    const double agreeing = agreeingFraction ? std::round(*agreeingFraction * static_cast<double>(analysed))
                                             : static_cast<double>(walls.size());
    // A share that is not finite becomes 0 before the cast, since converting NaN or infinity to an
    // integer is undefined. Chained arg() calls work here because the inserted numbers hold no %
    // marker that a later call could replace.
    return tr("%1 de %2 tramos con pared cerca de %3")
        .arg(static_cast<qint64>(std::isfinite(agreeing) ? agreeing : 0))
        .arg(analysed)
        .arg(ValueFormatting::frequencyLabel(median, true));
}

} // namespace

// These names are identifiers, not display text, so they are never translated. They must stay
// distinct and stable, because categoryFromRawValue recognises a category by comparing with them.
QString QualityVerdictPresenter::rawValue(Category category) {
    switch (category) {
    case Category::lossless:
        return QStringLiteral("lossless");
    case Category::losslessPadded:
        return QStringLiteral("losslessPadded");
    case Category::fakeLossless:
        return QStringLiteral("fakeLossless");
    case Category::possibleFakeLossless:
        return QStringLiteral("possibleFakeLossless");
    case Category::partiallyLossy:
        return QStringLiteral("partiallyLossy");
    case Category::upsampled:
        return QStringLiteral("upsampled");
    case Category::lossyHonest:
        return QStringLiteral("lossyHonest");
    case Category::recoded:
        return QStringLiteral("recoded");
    case Category::possiblyRecoded:
        return QStringLiteral("possiblyRecoded");
    case Category::lowSampleRate:
        return QStringLiteral("lowSampleRate");
    case Category::inconclusive:
        return QStringLiteral("inconclusive");
    }
    return {};
}

// Inverts rawValue by trying the listed categories one after another, so no second table of names
// has to be kept in step. The comparison is exact, including case: "Lossless" finds nothing while
// "lossless" does. A new category must also be added to allCategories, or its name cannot be read
// back.
std::optional<Category> QualityVerdictPresenter::categoryFromRawValue(QStringView rawValue) {
    for (Category category : allCategories) {
        if (QualityVerdictPresenter::rawValue(category) == rawValue)
            return category;
    }
    return std::nullopt;
}

// Depends on the category alone and needs no report, so it also works for a category obtained from
// categoryFromRawValue.
QString QualityVerdictPresenter::title(Category category) {
    switch (category) {
    case Category::lossless:
        return QCoreApplication::translate("QualityVerdictPresenter", "Lossless genuino");
    case Category::losslessPadded:
        return QCoreApplication::translate("QualityVerdictPresenter", "Lossless con relleno");
    case Category::fakeLossless:
        return QCoreApplication::translate("QualityVerdictPresenter", "Lossless falso");
    case Category::possibleFakeLossless:
        return QCoreApplication::translate("QualityVerdictPresenter", "Posible lossless falso");
    case Category::partiallyLossy:
        return QCoreApplication::translate("QualityVerdictPresenter", "Lossless mezclado");
    case Category::upsampled:
        return QCoreApplication::translate("QualityVerdictPresenter", "Hi-res falso");
    case Category::lossyHonest:
        return QCoreApplication::translate("QualityVerdictPresenter", "Con pérdida auténtico");
    case Category::recoded:
        return QCoreApplication::translate("QualityVerdictPresenter", "Re-codificado");
    case Category::possiblyRecoded:
        return QCoreApplication::translate("QualityVerdictPresenter", "Posible re-codificado");
    case Category::lowSampleRate:
        return QCoreApplication::translate("QualityVerdictPresenter", "Muestreo bajo");
    case Category::inconclusive:
        return QCoreApplication::translate("QualityVerdictPresenter", "No concluyente");
    }
    return {};
}

// The two "possible" categories are warnings while their firm counterparts are negative, so low
// confidence softens the tone by one step. Padding and upsampling are warnings at any confidence.
// An inconclusive result is neutral, neither praise nor blame.
Tone QualityVerdictPresenter::tone(Category category) {
    switch (category) {
    case Category::lossless:
    case Category::lossyHonest:
        return Tone::Positive;
    case Category::losslessPadded:
    case Category::possibleFakeLossless:
    case Category::upsampled:
    case Category::possiblyRecoded:
        return Tone::Warning;
    case Category::fakeLossless:
    case Category::partiallyLossy:
    case Category::recoded:
    case Category::lowSampleRate:
        return Tone::Negative;
    case Category::inconclusive:
        return Tone::Neutral;
    }
    return Tone::Neutral;
}

// Untranslated like the category names, so the output does not change with the user's language.
QString QualityVerdictPresenter::rawValue(Tone tone) {
    switch (tone) {
    case Tone::Positive:
        return QStringLiteral("positive");
    case Tone::Warning:
        return QStringLiteral("warning");
    case Tone::Negative:
        return QStringLiteral("negative");
    case Tone::Neutral:
        return QStringLiteral("neutral");
    }
    return {};
}

// Confidence matters for just two outcomes: a false lossless file and a lossy file that is not
// honest. With low confidence they become their "possible" variants; with medium or high they stay
// firm. The other verdicts keep their category whatever the confidence.
Category QualityVerdictPresenter::category() const {
    const auto& verdict = report.verdict;
    const bool lowConfidence = report.confidence == QualityReport::Confidence::low;
    switch (verdict.verdictCase()) {
    case Case::lossless:
        // Padding is looked at only under a lossless verdict. A file judged false lossless stays
        // in that category even if its bits are padded too.
        return report.hasPaddedBits() ? Category::losslessPadded : Category::lossless;
    case Case::fakeLossless:
        return lowConfidence ? Category::possibleFakeLossless : Category::fakeLossless;
    case Case::partiallyLossy:
        return Category::partiallyLossy;
    case Case::upsampled:
        return Category::upsampled;
    case Case::lossy:
        // Honesty is decided before confidence, so an honest lossy file is never presented as a
        // possible recode, even when confidence is low.
        if (verdict.honest())
            return Category::lossyHonest;
        return lowConfidence ? Category::possiblyRecoded : Category::recoded;
    case Case::lowSampleRate:
        return Category::lowSampleRate;
    case Case::inconclusive:
        return Category::inconclusive;
    }
    // Reached only if the verdict case holds a value outside the enumeration; the neutral category
    // then claims nothing about the file.
    return Category::inconclusive;
}

// Switches on the category rather than the raw verdict, so padding and low confidence get their
// own wording. A branch must read just the verdict values that belong to its case: source() for
// false or mixed lossless, estimate() for lossy, fromSampleRate() for upsampled and sampleRate()
// for a low rate.
QString QualityVerdictPresenter::headline(const QLocale& locale) const {
    const QString codec = QString::fromStdString(report.codecName);
    const auto& verdict = report.verdict;
    // Multi-argument arg() substitutes in one pass, so a codec name containing "%2" stays as it is.
    switch (category()) {
    case Category::lossless:
        return QCoreApplication::translate("QualityVerdictPresenter", "%1 lossless genuino").arg(codec);
    case Category::losslessPadded:
        return QCoreApplication::translate("QualityVerdictPresenter", "Lossless, pero con bits de relleno");
    case Category::fakeLossless:
        return QCoreApplication::translate("QualityVerdictPresenter", "%1 falso: viene de %2")
            .arg(codec, label(verdict.source()));
    case Category::possibleFakeLossless:
        return QCoreApplication::translate("QualityVerdictPresenter", "Posible %1 falso (origen %2)")
            .arg(codec, label(verdict.source()));
    case Category::partiallyLossy: {
        // Truncated toward zero (0.377 reads 37 %); the small allowance keeps fractions such as 0.29, whose
        // product with 100 falls just short of the whole number, from reading one percent low.
        const double percent = verdict.fraction() * 100.0;
        // NaN or infinity is shown as 0 because its cast would be undefined. percentLabel rounds
        // to the nearest percent instead, so 0.377 is 37 here but would be 38 there.
        const qint64 whole = std::isfinite(percent) ? static_cast<qint64>(std::trunc(percent + 1e-9)) : 0;
        return QCoreApplication::translate("QualityVerdictPresenter", "%1 mezclado: %2 % viene de %3")
            .arg(codec, QString::number(whole), label(verdict.source()));
    }
    case Category::upsampled:
        return QCoreApplication::translate("QualityVerdictPresenter", "Reescalado desde %1")
            .arg(ValueFormatting::hertzLabel(verdict.fromSampleRate(), locale));
    case Category::lossyHonest:
        return QCoreApplication::translate("QualityVerdictPresenter", "%1 auténtico (%2)")
            .arg(codec, label(verdict.estimate()));
    case Category::recoded:
        return QCoreApplication::translate("QualityVerdictPresenter", "Re-codificado: calidad real %1")
            .arg(label(verdict.estimate()));
    case Category::possiblyRecoded:
        return QCoreApplication::translate("QualityVerdictPresenter", "Posible re-codificación: suena a %1")
            .arg(label(verdict.estimate()));
    case Category::lowSampleRate:
        return QCoreApplication::translate("QualityVerdictPresenter", "Calidad baja: muestreo de %1")
            .arg(ValueFormatting::hertzLabel(verdict.sampleRate(), locale));
    case Category::inconclusive:
        return QCoreApplication::translate("QualityVerdictPresenter", "No concluyente");
    }
    return {};
}

// Switches on the raw verdict case, so a padded file gets the same sentence as any other lossless
// one. Firm and possible recodes share a sentence as well; the difference in confidence shows in
// the headline and title.
QString QualityVerdictPresenter::explanation() const {
    const auto& verdict = report.verdict;
    switch (verdict.verdictCase()) {
    case Case::lossless:
        return QCoreApplication::translate(
            "QualityVerdictPresenter",
            "El contenido llega hasta la frecuencia de Nyquist sin cortes ni bandas apagadas.");
    case Case::fakeLossless:
        // Repeats the test that category() uses for possibleFakeLossless, and the two must change
        // together. The wording differs because the low-confidence text speaks of switched-off
        // bands, while the firm one asserts an abrupt wall.
        if (report.confidence == QualityReport::Confidence::low)
            return QCoreApplication::translate(
                "QualityVerdictPresenter",
                "Llega a los agudos, pero con bandas apagadas típicas de un AAC/MP3 de alto bitrate.");
        return QCoreApplication::translate(
            "QualityVerdictPresenter",
            "Hay una pared abrupta típica de un códec con pérdida: el archivo fue transcodificado.");
    case Case::partiallyLossy:
        return QCoreApplication::translate(
            "QualityVerdictPresenter",
            "Algunos tramos tienen la pared de un códec con pérdida: el archivo se armó con "
            "fuentes mezcladas.");
    case Case::upsampled:
        return QCoreApplication::translate(
            "QualityVerdictPresenter",
            "No hay contenido por encima de la frecuencia de un muestreo menor: la alta "
            "resolución es ficticia.");
    case Case::lossy:
        if (verdict.honest())
            return QCoreApplication::translate(
                "QualityVerdictPresenter",
                "El ancho de banda corresponde al bitrate declarado: no hay engaño.");
        return QCoreApplication::translate(
            "QualityVerdictPresenter",
            "El bitrate declarado es mayor que la calidad real: se recodificó desde un archivo peor.");
    case Case::lowSampleRate:
        // Half the sample rate is the Nyquist limit, the highest frequency the samples can
        // represent. A rate of 22050 Hz gives 11025 Hz, which reads "11.0 kHz".
        return QCoreApplication::translate("QualityVerdictPresenter",
                                           "Con este muestreo el audio solo puede llegar hasta %1.")
            .arg(ValueFormatting::frequencyLabel(verdict.sampleRate() * 0.5, false));
    case Case::inconclusive:
        return QCoreApplication::translate(
            "QualityVerdictPresenter",
            "El corte es gradual: puede ser un master filtrado o una grabación antigua.");
    }
    return {};
}

// Follows the category like the headline, but quotes measurements instead of conclusions. The
// locale affects percentages, bitrates and rates in hertz; labels in kHz keep a decimal point in
// every locale.
QString QualityVerdictPresenter::evidence(const QLocale& locale) const {
    using ValueFormatting::frequencyLabel;
    using Finding = QualityReport::Finding;
    // The cutoff is a measurement and keeps its decimal even when whole, as in "16.0 kHz", while
    // the nominal sample rate on the next line drops it, as in "96 kHz".
    const QString cutoff = frequencyLabel(report.cutoffFrequency, true);
    const QString rate = frequencyLabel(report.sampleRate, false);
    const auto& verdict = report.verdict;
    // A lossless file judged lossy: the line names the measurement that decided.
    auto fakeEvidence = [&] {
        // A finding either returns its own sentence or breaks out to the plain wall sentence after
        // the switch, so a false lossless file always gets some evidence.
        switch (report.finding) {
        case Finding::wallCrossing:
            return tr("Corte en %1 que el contenido cruza en el %2 de los instantes: la banda de un códec, "
                      "no un filtro fijo")
                .arg(cutoff, ValueFormatting::percentLabel(report.wallCrossingShare, locale));
        case Finding::spectralHoles:
            return tr("Huecos en el %1 de la banda alta; contenido hasta %2")
                .arg(ValueFormatting::percentLabel(report.spectralHoleRatio, locale), cutoff);
        case Finding::flatTopWall:
            return tr("Pared en %1 con una caída de %2 tras una banda llana, como la de un códec")
                .arg(cutoff, steepnessLabel());
        // No share is passed, so the stretches that show a wall are counted themselves. If none
        // does, the line is empty and the general wall sentence takes over.
        case Finding::segmentWalls:
            if (const QString line = segmentWallsLine(report, std::nullopt); !line.isEmpty())
                return line;
            break;
        case Finding::cutoff:
            break;
        }
        // Shared by the plain cutoff finding and by segment walls that yielded no line. It relies
        // on the report's overall cutoff and steepness, not on data of single stretches.
        return tr("Pared en %1 con una caída de %2").arg(cutoff, steepnessLabel());
    };
    switch (category()) {
    case Category::lossless:
        return tr("Contenido hasta %1 en un archivo de %2").arg(cutoff, rate);
    case Category::losslessPadded:
        // A missing depth prints as 0 rather than reading an empty optional. For 16 effective bits
        // in a 24-bit file the line is "16 bits reales de 24 declarados".
        return tr("%1 bits reales de %2 declarados")
            .arg(report.effectiveBitDepth.value_or(0))
            .arg(report.declaredBitDepth.value_or(0));
    case Category::fakeLossless:
    case Category::possibleFakeLossless:
        return fakeEvidence();
    case Category::partiallyLossy:
        // The verdict's own share is passed here, so the count covers the stretches that agree
        // with the verdict and may be lower than the number that show some wall.
        if (const QString line = segmentWallsLine(report, verdict.fraction()); !line.isEmpty())
            return line;
        // Used when no stretch carries a wall frequency: the share is then given as a percentage,
        // with the source named in place of the frequency.
        return tr("%1 de los tramos con la pared de %2")
            .arg(ValueFormatting::percentLabel(verdict.fraction(), locale), label(verdict.source()));
    case Category::upsampled:
        // What decided: the band above the source's Nyquist holds no more than the file's own dither.
        return tr("Contenido hasta %1 en un archivo de %2; nada por encima de %3")
            .arg(cutoff, rate, frequencyLabel(verdict.fromSampleRate() * 0.5, true));
    case Category::lossyHonest:
        // kbpsLabel gives nothing for an absent or non-positive bitrate, and the sentence then
        // compares the cutoff with the estimate instead of the declaration.
        if (const auto declared = ValueFormatting::kbpsLabel(report.declaredBitrate, locale))
            return tr("Corte en %1, acorde con los %2 declarados").arg(cutoff, *declared);
        return tr("Corte en %1, propio de %2").arg(cutoff, label(verdict.estimate()));
    case Category::recoded:
    case Category::possiblyRecoded:
        // Names both the estimated and the declared bitrate, since the gap between them is what
        // marks the file as recoded. Without a declared bitrate the cutoff and the estimate have
        // to suffice.
        if (const auto declared = ValueFormatting::kbpsLabel(report.declaredBitrate, locale))
            return tr("Corte en %1, propio de %2; declara %3")
                .arg(cutoff, label(verdict.estimate()), *declared);
        return tr("Corte en %1, propio de %2").arg(cutoff, label(verdict.estimate()));
    case Category::lowSampleRate:
        return tr("Muestreo de %1: nada por encima de %2")
            .arg(ValueFormatting::hertzLabel(verdict.sampleRate(), locale),
                 frequencyLabel(verdict.sampleRate() * 0.5, false));
    case Category::inconclusive:
        // A drop as steep as a wall's that still came out inconclusive began sloping well under its end.
        if (report.cutoffSteepness >= 25.0)
            return tr("Caída de %1 hasta %2 que empieza más de 750 Hz antes: de un conversor o un filtro, no "
                      "de un códec")
                .arg(steepnessLabel(), cutoff);
        // Covers drops below 25 dB. A NaN steepness lands here as well, because it fails the
        // comparison above, and steepnessLabel then prints it as "0 dB".
        return tr("Caída gradual de %1 hasta %2, sin pared").arg(steepnessLabel(), cutoff);
    }
    return {};
}

QString QualityVerdictPresenter::confidenceLabel() const {
    switch (report.confidence) {
    case QualityReport::Confidence::low:
        return QCoreApplication::translate("QualityVerdictPresenter", "Confianza baja");
    case QualityReport::Confidence::medium:
        return QCoreApplication::translate("QualityVerdictPresenter", "Confianza media");
    case QualityReport::Confidence::high:
        return QCoreApplication::translate("QualityVerdictPresenter", "Confianza alta");
    }
    return {};
}

// A value that is not finite is shown as 0 because casting it would be undefined. The integer is
// inserted without digit grouping, so the label needs no locale.
QString QualityVerdictPresenter::steepnessLabel() const {
    const double steepness = report.cutoffSteepness;
    const qint64 rounded = std::isfinite(steepness) ? static_cast<qint64>(std::round(steepness)) : 0;
    return QCoreApplication::translate("QualityVerdictPresenter", "%1 dB").arg(rounded);
}

// The wording tells how much is known: a bare declared depth when the effective one was not
// measured, both numbers when fewer bits are in use, and "reales" when the measurement confirms
// the declaration.
std::optional<QString> QualityVerdictPresenter::bitDepthLabel() const {
    if (!report.declaredBitDepth)
        return std::nullopt;
    const qint64 declared = *report.declaredBitDepth;
    if (!report.effectiveBitDepth)
        return QCoreApplication::translate("QualityVerdictPresenter", "%1 bits").arg(declared);
    const qint64 effective = *report.effectiveBitDepth;
    // An effective depth equal to or above the declared one falls through to the last line, which
    // prints the declared depth. So 16 of 24 reads "16 de 24 bits", and 24 of 24 reads "24 bits
    // reales".
    if (effective < declared)
        return QCoreApplication::translate("QualityVerdictPresenter", "%1 de %2 bits")
            .arg(effective)
            .arg(declared);
    return QCoreApplication::translate("QualityVerdictPresenter", "%1 bits reales").arg(declared);
}

} // namespace tonaro
