#pragma once

#include "Tonaro/Services/UserPreferences.h"
#include "Tonaro/Spectrogram/FrequencyScale.h"
#include "TonaroDomain/DecibelRange.h"
#include "TonaroDomain/SpectrogramPalette.h"
#include "TonaroDomain/SpectrogramSettings.h"

namespace tonaro {

// The display choices kept between launches besides the analysis settings: palette, decibel range, frequency
// scale, whether the verdict card is shown and whether the bit-rate marks are. Changing them only redraws;
// they are stored together with the analysis window and transform size as one UserPreferences record.
struct DisplayPreferences {
    SpectrogramPalette palette = SpectrogramPalette::spectrum;
    DecibelRange decibelRange;
    FrequencyScale frequencyScale = FrequencyScale::linear;
    bool showsQualityPanel = true;
    bool showsBitrateMarks = false;

    // The display part of a stored record (logarithmic when `usesLogarithmicFrequency` is set).
    static DisplayPreferences from(const UserPreferences& stored);
    // The whole record to store: these choices with the window and transform size of `settings`.
    UserPreferences record(const SpectrogramSettings& settings) const;

    friend bool operator==(const DisplayPreferences&, const DisplayPreferences&) = default;
};

} // namespace tonaro
