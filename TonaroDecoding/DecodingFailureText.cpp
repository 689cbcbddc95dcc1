#include "TonaroDecoding/DecodingFailureText.h"

#include <cstdio>

namespace tonaro {

namespace {

std::string withWords(std::string text, std::string_view libraryWords) {
    if (!libraryWords.empty())
        text += " (" + std::string(libraryWords) + ")";
    return text;
}

// Seconds with two decimals and a full stop, whatever the locale.
std::string seconds(int64_t frames, double sampleRate) {
    const double value = static_cast<double>(frames) / sampleRate;
    const auto hundredths = static_cast<long long>(value * 100.0 + 0.5);
    char text[64];
    std::snprintf(text, sizeof text, "%lld.%02lld s", hundredths / 100, hundredths % 100);
    return text;
}

} // namespace

std::string truncatedStreamText(int64_t presentFrames, int64_t declaredFrames, double sampleRate,
                                std::string_view libraryWords) {
    const bool timed = sampleRate > 0 && presentFrames >= 0 && declaredFrames > 0;
    const std::string text =
        timed
            ? "el audio termina en " + seconds(presentFrames, sampleRate) + " de los " +
                  seconds(declaredFrames, sampleRate) + " que declara el archivo (archivo truncado o dañado)"
            : "el audio termina en el cuadro " + std::to_string(presentFrames) + " de los " +
                  std::to_string(declaredFrames) + " que declara el archivo (archivo truncado o dañado)";
    return withWords(text, libraryWords);
}

std::string unfinishedStreamText(std::string_view container, int64_t presentFrames, double sampleRate) {
    const std::string where =
        sampleRate > 0 ? seconds(presentFrames, sampleRate) : "el cuadro " + std::to_string(presentFrames);
    return "el flujo " + std::string(container) + " se corta en " + where +
           " sin llegar a su final (archivo truncado o dañado)";
}

std::string damagedDataText(std::string_view libraryWords) {
    return withWords("los datos de audio están dañados", libraryWords);
}

} // namespace tonaro
