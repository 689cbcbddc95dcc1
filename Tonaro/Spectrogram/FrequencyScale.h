#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace tonaro {

// How frequencies are laid out vertically: position 0 is the bottom of the whole picture and 1 the Nyquist
// frequency at the top. The logarithmic scale starts at 20 Hz (or at Nyquist / 2 when Nyquist is below 40
// Hz).
enum class FrequencyScale { linear, logarithmic };

// "linear", "logarithmic".
std::string rawValue(FrequencyScale scale);
std::optional<FrequencyScale> frequencyScaleFromRawValue(std::string_view raw);
// "Lineal", "Logarítmica".
QString displayName(FrequencyScale scale);

// Scale position of `frequency` (Hz) below the Nyquist frequency `nyquist` (Hz). On the logarithmic scale a
// frequency at or below 0 has no position: the result is −infinity.
double scalePosition(FrequencyScale scale, double frequency, double nyquist);
// Frequency (Hz) at a scale position; the inverse of scalePosition.
double scaleFrequency(FrequencyScale scale, double position, double nyquist);

} // namespace tonaro
