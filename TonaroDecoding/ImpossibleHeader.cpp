#include "TonaroDecoding/ImpossibleHeader.h"

#include "TonaroDomain/SampleRateLimits.h"

#include <charconv>
#include <cmath>
#include <string>

namespace tonaro {

TonaroError impossibleSampleRate(double declaredHertz) {
    // The shortest text that reads back as the value, with a full stop whatever the locale: 50000000, 0.5;
    // an exponent only where plain digits would run on (1e+300).
    char digits[64];
    const auto format =
        std::abs(declaredHertz) < 1e15 ? std::chars_format::fixed : std::chars_format::general;
    const auto written = std::to_chars(digits, digits + sizeof digits, declaredHertz, format);
    const std::string number = written.ec == std::errc() ? std::string(digits, written.ptr) : "?";
    return TonaroError::impossibleHeader("la cabecera declara una frecuencia de muestreo imposible (" +
                                         number + " Hz)");
}

TonaroError impossibleLength(std::string_view libraryWords) {
    std::string text = "la cabecera declara una duración imposible";
    if (!libraryWords.empty())
        text += " (" + std::string(libraryWords) + ")";
    return TonaroError::impossibleHeader(std::move(text));
}

void requirePossibleSampleRate(double declaredHertz) {
    if (!SampleRateLimits::contains(declaredHertz))
        throw impossibleSampleRate(declaredHertz);
}

} // namespace tonaro
