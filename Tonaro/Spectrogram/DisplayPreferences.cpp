/*
 * Converts between the display choices and the stored record, turning the logarithmic flag into a
 * FrequencyScale and back.
 */
#include "Tonaro/Spectrogram/DisplayPreferences.h"

namespace tonaro {

DisplayPreferences DisplayPreferences::from(const UserPreferences& stored) {
    // Values are matched by position, so their order must follow the member declarations; swapping
    // the two trailing bools would still compile.
    return {stored.palette, stored.decibelRange,
            stored.usesLogarithmicFrequency ? FrequencyScale::logarithmic : FrequencyScale::linear,
            stored.showsQualityPanel, stored.showsBitrateMarks};
}

UserPreferences DisplayPreferences::record(const SpectrogramSettings& settings) const {
    UserPreferences record;
    record.palette = palette;
    record.window = settings.window;
    record.fftSize = settings.fftSize;
    record.decibelRange = decibelRange;
    record.usesLogarithmicFrequency = frequencyScale == FrequencyScale::logarithmic;
    record.showsQualityPanel = showsQualityPanel;
    record.showsBitrateMarks = showsBitrateMarks;
    return record;
}

} // namespace tonaro
