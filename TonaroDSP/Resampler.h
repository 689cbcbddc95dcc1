#pragma once

#include <span>
#include <vector>

namespace tonaro::Resampler {

// Zero crossings of the windowed-sinc kernel on either side of its centre, counted at the output rate.
inline constexpr int halfWidth = 48;

// `input` at `inputRate` read at the lower `outputRate` (both in Hz): each output sample is the input
// filtered by a Kaiser-windowed sinc low-pass just under the output's Nyquist frequency, sample 0 of both at
// the same instant. Levels below about 0.85 × the output's Nyquist frequency are kept within a few hundredths
// of a dB; what lies above the Nyquist frequency is removed (about 80 dB down) instead of folding back. The
// input itself when the rates are equal; empty when outputRate is higher or either rate is not positive.
std::vector<float> downsample(std::span<const float> input, double inputRate, double outputRate);

} // namespace tonaro::Resampler
