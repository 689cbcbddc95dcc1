#pragma once

#include <vector>

namespace tonaro::BandPassDesign {

// A linear-phase band-pass FIR passing `lowHz` … `highHz` at `sampleRate`: the difference of two windowed-sinc
// low-passes under a Kaiser window (β 8.6, about 90 dB down outside the band). `taps` is made odd so the delay
// is a whole (taps − 1) / 2 frames. A low edge at or below 0 Hz gives a low-pass, a high edge at or above the
// Nyquist frequency a high-pass. The pass band's gain is 1 (0 dB) within a few thousandths.
std::vector<float> design(double lowHz, double highHz, double sampleRate, int taps);

// The filter length for `sampleRate`: about 23 ms, so the edges are some 250 Hz wide at any rate.
int tapsFor(double sampleRate);

} // namespace tonaro::BandPassDesign
