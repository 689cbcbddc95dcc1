#pragma once

#include "Tonaro/Presentation/VerdictTone.h"
#include "TonaroDomain/QualityReport.h"

#include <QLocale>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace tonaro {

// Turns one quality report into everything the user reads about it: category, tone, title, headline,
// explanation and labelled details. Holds no state besides the report.
struct QualityVerdictPresenter {
    // Declaration order is the order of sorting rows and of listing counts.
    enum class Category {
        lossless,
        losslessPadded,
        fakeLossless,
        possibleFakeLossless,
        partiallyLossy,
        upsampled,
        lossyHonest,
        recoded,
        possiblyRecoded,
        lowSampleRate,
        inconclusive
    };
    using Tone = VerdictTone::Tone;

    static constexpr std::array<Category, 11> allCategories{
        Category::lossless,        Category::losslessPadded,
        Category::fakeLossless,    Category::possibleFakeLossless,
        Category::partiallyLossy,  Category::upsampled,
        Category::lossyHonest,     Category::recoded,
        Category::possiblyRecoded, Category::lowSampleRate,
        Category::inconclusive};

    // The case name ("possibleFakeLossless") and back; an unknown name gives no category.
    static QString rawValue(Category category);
    static std::optional<Category> categoryFromRawValue(QStringView rawValue);
    // The position in allCategories (0 for lossless … 10 for inconclusive).
    static int order(Category category) { return static_cast<int>(category); }
    // The short title ("Lossless falso").
    static QString title(Category category);
    static Tone tone(Category category);
    // The tone's case name ("warning"), for machine-readable output.
    static QString rawValue(Tone tone);

    QualityReport report;

    Category category() const;
    // One line naming the verdict with codec and numbers ("FLAC falso: viene de 224–256 kbps"). The locale
    // groups sample rates ("Reescalado desde 44.100 Hz").
    QString headline(const QLocale& locale = QLocale()) const;
    // One sentence giving the reason.
    QString explanation() const;
    // The measurement that decided, with its numbers: "6 de 16 tramos con pared cerca de 16.0 kHz",
    // "Contenido hasta 22.8 kHz en un archivo de 96 kHz", "16 bits reales de 24 declarados".
    QString evidence(const QLocale& locale = QLocale()) const;
    QString confidenceLabel() const;
    // The cutoff steepness rounded, halves away from zero ("-3 dB").
    QString steepnessLabel() const;
    // "16 de 24 bits", "24 bits reales", "24 bits"; absent without a declared depth.
    std::optional<QString> bitDepthLabel() const;
};

} // namespace tonaro
