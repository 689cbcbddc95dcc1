#pragma once

namespace tonaro {

// A range of frequencies in Hz, low below high.
struct FrequencyBand {
    double lowHz = 0.0;
    double highHz = 0.0;
    friend bool operator==(const FrequencyBand&, const FrequencyBand&) = default;
};

} // namespace tonaro
