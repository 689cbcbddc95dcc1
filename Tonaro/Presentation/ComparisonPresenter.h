#pragma once

#include "TonaroDomain/ComparisonResult.h"

#include <QLocale>
#include <QString>

namespace tonaro {

// The texts a person reads about a comparison of two files, A and B: where B sits against A, whether they
// aligned, the band they were compared over and each band's mean difference. Numbers come from the
// formatting functions.
struct ComparisonPresenter {
    const ComparisonResult& result;

    // "B empieza 1.234 muestras (0.028 s) más tarde", "… antes", or "Sin desfase".
    QString offsetLine(const QLocale& locale = QLocale()) const;
    // "Alineados (correlación 0.98)" or "No alineados: no comparten audio, se comparan desde el principio".
    QString alignmentLine() const;
    // "Idénticos: mismas muestras" for bit-identical files, otherwise empty.
    QString identityLine() const;
    // "Banda común hasta 22.1 kHz (frecuencias de muestreo distintas)" when the rates differ, otherwise
    // empty.
    QString commonBandLine() const;
    // The header's one line under both files: identity (when identical), offset, alignment, common band.
    QString summaryLine(const QLocale& locale = QLocale()) const;

    // "0 Hz–4 kHz", or "desde 20 kHz" for the open top band.
    static QString bandLabel(const ComparisonResult::BandDifference& band);
    // "-3 dB", or "fuera de la banda común" for a band without a mean.
    static QString bandValue(const ComparisonResult::BandDifference& band);
};

} // namespace tonaro
