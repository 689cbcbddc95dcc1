#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace tonaro {

// Real-input FFT of a fixed power-of-two length that yields the one-sided power spectrum |X_k|², k =
// 0…size/2, of the plain unnormalised DFT X_k = Σ x[j]·e^(−2πi·jk/size). Owns its plan and work buffers; one
// thread at a time.
class RealFFT {
  public:
    // Nothing when size is not a power of two of at least 2, or the transform cannot be planned.
    static std::unique_ptr<RealFFT> make(int64_t size);
    ~RealFFT();
    RealFFT(const RealFFT&) = delete;
    RealFFT& operator=(const RealFFT&) = delete;

    int64_t size() const { return size_; }
    uint64_t log2Size() const { return log2Size_; }
    int64_t binCount() const { return size_ / 2 + 1; }

    // Writes binCount() powers from the first size() samples of frame; writes nothing when frame holds fewer
    // than size() samples or output fewer than binCount() floats.
    void powerSpectrum(std::span<const float> frame, std::span<float> output);

  private:
    struct Plan;
    RealFFT(int64_t size, uint64_t log2Size, std::unique_ptr<Plan> plan);

    int64_t size_;
    uint64_t log2Size_;
    std::unique_ptr<Plan> plan_;
};

} // namespace tonaro
