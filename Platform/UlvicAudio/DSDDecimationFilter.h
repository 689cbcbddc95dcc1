#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace ulvic {

// A linear-phase low-pass FIR that turns one-bit DSD into PCM at one eighth of its rate. It is a
// Kaiser-windowed sinc, flat (far better than 0.1 dB) up to 24 kHz and at least 120 dB down from half the
// output rate, with unit gain at DC, so that all-ones DSD gives +1.0 and all-zeros −1.0. Bits count as ±1.
// Output k is centred on the first sample of input byte k, so PCM and DSD stay time-aligned.
class DSDDecimationFilter {
  public:
    // A byte value outside 0…255 marks "no sample here" (before the start or after the end); it contributes
    // 0.
    static constexpr uint16_t absentByte = 256;

    explicit DSDDecimationFilter(int64_t dsdSampleRate);

    // Byte offsets, relative to byte k, of the oldest and newest byte output k depends on.
    int firstOffset() const { return firstOffset_; }
    int lastOffset() const { return lastOffset_; }
    // The tap weights h[-M…M] at the DSD rate (for inspection).
    const std::vector<double>& taps() const { return taps_; }

    // Output for the bytes `window[0 … lastOffset-firstOffset]`, i.e. bytes k+firstOffset … k+lastOffset.
    float output(const uint16_t* window) const {
        float sum = 0.0f;
        for (std::size_t d = 0; d < tables_.size(); ++d)
            sum += tables_[d][window[d]];
        return sum;
    }

  private:
    std::vector<double> taps_;
    int firstOffset_ = 0;
    int lastOffset_ = 0;
    std::vector<std::array<float, 257>> tables_;
};

} // namespace ulvic
