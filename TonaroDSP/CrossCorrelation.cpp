/*
 * Correlates two sample sequences by multiplying their spectra instead of summing products lag by
 * lag. Both inputs are zero-padded to a common power of two and transformed, the conjugated first
 * spectrum is multiplied by the second, and the inverse transform yields the lags in circular
 * order. The requested lags are then copied out and rescaled. The first signal's two buffers are
 * reused for the product and the output.
 */
#include "TonaroDSP/CrossCorrelation.h"

#include "TonaroDSP/FFTWPlanner.h"

#include <algorithm>
#include <bit>
#include <complex>
#include <fftw3.h>
#include <memory>
#include <new>

namespace tonaro::CrossCorrelation {

namespace {

struct FFTWFree {
    void operator()(void* memory) const { fftwf_free(memory); }
};

struct PlanDestroy {
    void operator()(fftwf_plan plan) const { fftwf_destroy_plan(plan); }
};
using Plan = std::unique_ptr<std::remove_pointer_t<fftwf_plan>, PlanDestroy>;

// Uninitialised storage from FFTW's aligned allocator, which is why it needs the matching deleter
// above.
template <typename T> std::unique_ptr<T, FFTWFree> allocate(size_t count) {
    void* memory = fftwf_malloc(sizeof(T) * count);
    if (!memory)
        throw std::bad_alloc();
    return std::unique_ptr<T, FFTWFree>(static_cast<T*>(memory));
}

} // namespace

std::vector<double> correlate(std::span<const float> a, std::span<const float> b, int64_t minLag,
                              int64_t maxLag) {
    if (maxLag < minLag)
        return {};
    // Lags at which the sequences cannot overlap keep this 0.
    std::vector<double> result(static_cast<size_t>(maxLag - minLag + 1), 0.0);
    if (a.empty() || b.empty())
        return result;

    // Zero padding to at least |a| + |b| keeps every lag that can overlap (−|a| < lag < |b|) clear of the
    // circular wrap.
    const size_t size = std::bit_ceil(a.size() + b.size());
    const size_t bins = size / 2 + 1;
    auto first = allocate<float>(size);
    auto second = allocate<float>(size);
    auto firstSpectrum = allocate<fftwf_complex>(bins);
    auto secondSpectrum = allocate<fftwf_complex>(bins);

    FFTWPlanner::makeThreadSafe();
    const int n = static_cast<int>(size);
    // Plans keep the buffer pointers, so the buffers are declared first and outlive them. Samples
    // are written only after planning.
    const Plan forwardFirst(
        fftwf_plan_dft_r2c_1d(n, first.get(), firstSpectrum.get(), FFTW_ESTIMATE | FFTW_DESTROY_INPUT));
    const Plan forwardSecond(
        fftwf_plan_dft_r2c_1d(n, second.get(), secondSpectrum.get(), FFTW_ESTIMATE | FFTW_DESTROY_INPUT));
    // Overwrites the first signal's samples, which the forward transform has already consumed by
    // then.
    const Plan inverse(
        fftwf_plan_dft_c2r_1d(n, firstSpectrum.get(), first.get(), FFTW_ESTIMATE | FFTW_DESTROY_INPUT));
    if (!forwardFirst || !forwardSecond || !inverse)
        throw std::bad_alloc();

    // std::copy returns the end of the copied samples, where the zero padding starts.
    std::fill_n(std::copy(a.begin(), a.end(), first.get()), size - a.size(), 0.0f);
    std::fill_n(std::copy(b.begin(), b.end(), second.get()), size - b.size(), 0.0f);
    fftwf_execute(forwardFirst.get());
    fftwf_execute(forwardSecond.get());

    // conj(A)·B transforms back to Σₙ a[n]·b[n + lag] at index lag (mod size), scaled by size.
    for (size_t k = 0; k < bins; ++k) {
        const std::complex<float> x(firstSpectrum.get()[k][0], -firstSpectrum.get()[k][1]);
        const std::complex<float> y(secondSpectrum.get()[k][0], secondSpectrum.get()[k][1]);
        const std::complex<float> product = x * y;
        firstSpectrum.get()[k][0] = product.real();
        firstSpectrum.get()[k][1] = product.imag();
    }
    fftwf_execute(inverse.get());

    const auto lowest = -static_cast<int64_t>(a.size());
    const auto highest = static_cast<int64_t>(b.size());
    // FFTW's inverse is unnormalised and leaves a factor of size.
    const double scale = 1.0 / static_cast<double>(size);
    for (int64_t lag = std::max(minLag, lowest + 1); lag <= std::min(maxLag, highest - 1); ++lag) {
        // Negative lags sit at the top end: lengths 3 and 4 give size 8, so lag -2 is read from
        // index 6.
        const auto index = static_cast<size_t>(lag < 0 ? lag + static_cast<int64_t>(size) : lag);
        result[static_cast<size_t>(lag - minLag)] = static_cast<double>(first.get()[index]) * scale;
    }
    return result;
}

} // namespace tonaro::CrossCorrelation
