/*
 * Turns the numbers of a comparison into Spanish text, computing no part of the comparison itself.
 * Each line is built on demand from the result held by reference, so that result must outlive the
 * presenter. The summary joins the single lines into one, while the band functions are static and
 * need only the band they are given.
 */
#include "Tonaro/Presentation/ComparisonPresenter.h"

#include "Tonaro/Presentation/ValueFormatting.h"

#include <QStringList>

#include <cstdlib>

namespace tonaro {

QString ComparisonPresenter::offsetLine(const QLocale& locale) const {
    const ComparisonResult::Alignment& alignment = result.alignment;
    // The frame count decides, not the seconds, so an offset too short to show in three decimals
    // is still reported.
    if (alignment.offsetFrames == 0)
        return QStringLiteral("Sin desfase");
    // Both numbers lose their sign because the sentence carries the direction: -1234 frames reads
    // as 1234 samples "antes".
    const QString amount = QStringLiteral("%1 muestras (%2 s)")
                               .arg(ValueFormatting::groupedInteger(std::llabs(alignment.offsetFrames), locale),
                                    ValueFormatting::fixedPoint(std::abs(alignment.offsetSeconds), 3));
    return alignment.offsetFrames > 0 ? QStringLiteral("B empieza %1 más tarde").arg(amount)
                                      : QStringLiteral("B empieza %1 antes").arg(amount);
}

QString ComparisonPresenter::alignmentLine() const {
    if (!result.alignment.aligned)
        return QStringLiteral("No alineados: no comparten audio, se comparan desde el principio");
    return QStringLiteral("Alineados (correlación %1)")
        .arg(ValueFormatting::fixedPoint(result.alignment.correlation, 2));
}

QString ComparisonPresenter::identityLine() const {
    return result.bitIdentical ? QStringLiteral("Idénticos: mismas muestras") : QString();
}

QString ComparisonPresenter::commonBandLine() const {
    if (!result.sampleRatesDiffer)
        return {};
    return QStringLiteral("Banda común hasta %1 (frecuencias de muestreo distintas)")
        .arg(ValueFormatting::frequencyLabel(result.commonBandLimit, true));
}

QString ComparisonPresenter::summaryLine(const QLocale& locale) const {
    QStringList parts;
    // These checks repeat the ones inside the called methods, to keep empty strings out of the
    // list; joining one would leave a stray separator.
    if (result.bitIdentical)
        parts.append(identityLine());
    parts.append(offsetLine(locale));
    parts.append(alignmentLine());
    if (result.sampleRatesDiffer)
        parts.append(commonBandLine());
    return parts.join(QStringLiteral(" · "));
}

QString ComparisonPresenter::bandLabel(const ComparisonResult::BandDifference& band) {
    // A band without an upper limit is open at the top, and returning here makes the dereference
    // below valid.
    if (!band.upperFrequency)
        return QStringLiteral("desde ") + ValueFormatting::frequencyLabel(band.lowerFrequency);
    return ValueFormatting::frequencyLabel(band.lowerFrequency) + QStringLiteral("–") +
           ValueFormatting::frequencyLabel(*band.upperFrequency);
}

QString ComparisonPresenter::bandValue(const ComparisonResult::BandDifference& band) {
    // An absent mean is not a difference of zero, which would get a decibel label.
    if (!band.meanDifference)
        return QStringLiteral("fuera de la banda común");
    return ValueFormatting::decibelLabel(static_cast<float>(*band.meanDifference));
}

} // namespace tonaro
