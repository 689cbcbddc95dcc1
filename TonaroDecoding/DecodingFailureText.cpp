/*
 * Builds the Spanish sentences for decoding failures and returns them as strings; throwing is left
 * to the caller. Positions are given in seconds when the sample rate is positive and as frame
 * numbers otherwise.
 */
#include "TonaroDecoding/DecodingFailureText.h"

#include <algorithm>
#include <cstdio>

namespace tonaro {

namespace {

std::string withWords(std::string text, std::string_view libraryWords) {
    if (!libraryWords.empty())
        text += " (" + std::string(libraryWords) + ")";
    return text;
}

// Seconds with a full stop whatever the locale: two decimals, three below a second so that short files still
// tell how much was there.
std::string seconds(int64_t frames, double sampleRate, bool fine) {
    // The time is rounded to a whole number of hundredths or thousandths and split by integer
    // division, so no locale's decimal sign can appear. For 66150 frames at 44100 Hz, 1.5 * 100 +
    // 0.5 is 150.5, cut to 150 and printed as 1.50 s.
    const long long scale = fine ? 1000 : 100;
    // Clamped: a damaged header may declare any count, and the cast must stay defined.
    const double value = std::clamp(static_cast<double>(frames) / sampleRate * scale + 0.5, 0.0, 1e15);
    const auto units = static_cast<long long>(value);
    char text[64];
    std::snprintf(text, sizeof text, fine ? "%lld.%03lld s" : "%lld.%02lld s", units / scale, units % scale);
    return text;
}

} // namespace

std::string truncatedStreamText(int64_t presentFrames, int64_t declaredFrames, double sampleRate,
                                std::string_view libraryWords) {
    const bool timed = sampleRate > 0 && presentFrames >= 0 && declaredFrames > 0;
    // The declared length sets the precision of both figures, so they can be compared digit by
    // digit: 11025 of 22050 frames at 44100 Hz reads 0.250 s and 0.500 s.
    const bool fine = timed && static_cast<double>(declaredFrames) < sampleRate;
    const std::string text = timed ? "el audio termina en " + seconds(presentFrames, sampleRate, fine) +
                                         " de los " + seconds(declaredFrames, sampleRate, fine) +
                                         " que declara el archivo (archivo truncado o dañado)"
                                   : "el audio termina en el cuadro " + std::to_string(presentFrames) +
                                         " de los " + std::to_string(declaredFrames) +
                                         " que declara el archivo (archivo truncado o dañado)";
    return withWords(text, libraryWords);
}

std::string unfinishedStreamText(std::string_view container, int64_t presentFrames, double sampleRate) {
    // There is no declared length to choose a precision by, so hundredths are used.
    const std::string where = sampleRate > 0 ? seconds(presentFrames, sampleRate, false)
                                             : "el cuadro " + std::to_string(presentFrames);
    return "el flujo " + std::string(container) + " se corta en " + where +
           " sin llegar a su final (archivo truncado o dañado)";
}

std::string damagedDataText(std::string_view libraryWords) {
    return withWords("los datos de audio están dañados", libraryWords);
}

} // namespace tonaro
