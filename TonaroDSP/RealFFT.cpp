#include "TonaroDSP/RealFFT.h"

#include "TonaroDSP/FFTWPlanner.h"

#include <algorithm>
#include <bit>
#include <fftw3.h>

namespace tonaro {

namespace {

struct FFTWFree {
    void operator()(void* memory) const { fftwf_free(memory); }
};

} // namespace

// The FFTW plan and its aligned input and output buffers, released together.
struct RealFFT::Plan {
    std::unique_ptr<float, FFTWFree> input;
    std::unique_ptr<fftwf_complex, FFTWFree> output;
    fftwf_plan plan = nullptr;

    ~Plan() {
        if (plan)
            fftwf_destroy_plan(plan);
    }
};

std::unique_ptr<RealFFT> RealFFT::make(int64_t size) {
    // FFTW takes an int length; anything from 2 to 2^30 fits.
    if (size < 2 || size > (int64_t{1} << 30) || !std::has_single_bit(static_cast<uint64_t>(size)))
        return nullptr;
    FFTWPlanner::makeThreadSafe();
    auto plan = std::make_unique<Plan>();
    plan->input.reset(fftwf_alloc_real(static_cast<size_t>(size)));
    plan->output.reset(fftwf_alloc_complex(static_cast<size_t>(size / 2 + 1)));
    if (!plan->input || !plan->output)
        return nullptr;
    std::fill_n(plan->input.get(), size, 0.0f);
    // FFTW_ESTIMATE plans without running trial transforms, so creation stays cheap and leaves the buffers
    // alone.
    plan->plan = fftwf_plan_dft_r2c_1d(static_cast<int>(size), plan->input.get(), plan->output.get(),
                                       FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
    if (!plan->plan)
        return nullptr;
    auto log2Size = static_cast<uint64_t>(std::countr_zero(static_cast<uint64_t>(size)));
    return std::unique_ptr<RealFFT>(new RealFFT(size, log2Size, std::move(plan)));
}

RealFFT::RealFFT(int64_t size, uint64_t log2Size, std::unique_ptr<Plan> plan)
    : size_(size), log2Size_(log2Size), plan_(std::move(plan)) {}

RealFFT::~RealFFT() = default;

void RealFFT::powerSpectrum(std::span<const float> frame, std::span<float> output) {
    const auto bins = static_cast<size_t>(binCount());
    if (frame.size() < static_cast<size_t>(size_) || output.size() < bins)
        return;
    std::copy_n(frame.begin(), size_, plan_->input.get());
    // FFTW's forward r2c transform is the plain unnormalised DFT with e^(−2πi·jk/n): no scaling is needed.
    fftwf_execute(plan_->plan);
    const fftwf_complex* spectrum = plan_->output.get();
    for (size_t k = 0; k < bins; ++k)
        output[k] = spectrum[k][0] * spectrum[k][0] + spectrum[k][1] * spectrum[k][1];
}

} // namespace tonaro
