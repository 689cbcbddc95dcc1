#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tonaro {

// The Spanish texts of decoding failures, shared by the three decoders so that the same fault reads the same
// whichever decoder met it. A library's own words, when given, follow in parentheses.

// "el audio termina en 1.50 s de los 3.00 s que declara el archivo (archivo truncado o dañado)"; frames when
// the sample rate is unknown.
std::string truncatedStreamText(int64_t presentFrames, int64_t declaredFrames, double sampleRate,
                                std::string_view libraryWords = {});

// "el flujo Ogg se corta en 1.00 s sin llegar a su final (archivo truncado o dañado)": a stream that declares
// no length but is known to stop before its end.
std::string unfinishedStreamText(std::string_view container, int64_t presentFrames, double sampleRate);

// "los datos de audio están dañados (Error : flac decoder lost sync.)".
std::string damagedDataText(std::string_view libraryWords);

} // namespace tonaro
