#pragma once

#include "TonaroDomain/TonaroError.h"

#include <string_view>

namespace tonaro {

// The refusals of headers that declare what no audio can have, shared by the three decoders so that the limit
// and the wording are the same whichever decoder met the file. Each is a TonaroError::impossibleHeader, which
// ends the registry's search.

// "la cabecera declara una frecuencia de muestreo imposible (4294967295 Hz)".
TonaroError impossibleSampleRate(double declaredHertz);

// "la cabecera declara una duración imposible", the library's own words in parentheses when given.
TonaroError impossibleLength(std::string_view libraryWords = {});

// Throws impossibleSampleRate unless `declaredHertz` lies within SampleRateLimits. DSD decoders pass the
// one-bit rate.
void requirePossibleSampleRate(double declaredHertz);

} // namespace tonaro
