/*
 * Checks the band-pass kernels by their measured frequency response, and the BandLimiter by
 * feeding it two tones. The design test evaluates each kernel at single frequencies with gainDb.
 * The limiter test passes one signal through in two calls with a band set in between, so it
 * depends on the limiter keeping its state from call to call.
 */
#include "TonaroPlayback/BandLimiter.h"
#include "TonaroPlayback/BandPassDesign.h"

#include "SignalProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

using namespace tonaro;

namespace {

// The filter's gain at `hz`, in dB.
double gainDb(const std::vector<float>& kernel, double hz, double rate) {
    // Evaluates the kernel's Fourier sum at one frequency and takes its magnitude, so the filter's
    // delay plays no part. A gain of 0.5 gives about -6 dB; the added 1e-30 keeps the logarithm
    // finite at a perfect zero, at -600 dB.
    std::complex<double> sum;
    for (size_t n = 0; n < kernel.size(); ++n)
        sum += static_cast<double>(kernel[n]) * std::polar(1.0, -2.0 * std::numbers::pi * hz / rate * static_cast<double>(n));
    return 20.0 * std::log10(std::abs(sum) + 1e-30);
}

} // namespace

TEST(BandPassDesign, PassesTheBandAndStopsTheRest) {
    struct Case {
        double low, high, rate;
        std::vector<double> passes, stops;
    };
    // The listed frequencies keep at least 200 Hz away from each cutoff, as the slope between
    // passing and stopping has a width that is not tested.
    const Case cases[] = {
        {15000, 20000, 44100, {15500, 17000, 19500}, {2000, 10000, 14000, 21000}},
        {300, 1000, 48000, {500, 700, 800}, {20, 1500, 5000, 20000}},
        {0, 4000, 44100, {50, 1000, 3700}, {5000, 12000}},            // a low-pass
        {16000, 24000, 48000, {16500, 20000, 23500}, {1000, 15000}}, // up to Nyquist: a high-pass
        {15000, 20000, 96000, {16000, 19000}, {2000, 14000, 22000}},
    };
    for (const Case& c : cases) {
        const auto kernel = BandPassDesign::design(c.low, c.high, c.rate, BandPassDesign::tapsFor(c.rate));
        // An odd, symmetric kernel has a middle tap, which makes its delay a whole number of
        // frames.
        ASSERT_EQ(kernel.size() % 2, 1u);
        for (size_t n = 0; n < kernel.size(); ++n)
            ASSERT_FLOAT_EQ(kernel[n], kernel[kernel.size() - 1 - n]) << "linear phase: symmetric";
        for (double hz : c.passes)
            EXPECT_NEAR(gainDb(kernel, hz, c.rate), 0.0, 0.1) << c.low << "–" << c.high << " at " << hz;
        for (double hz : c.stops)
            EXPECT_LT(gainDb(kernel, hz, c.rate), -70.0) << c.low << "–" << c.high << " at " << hz;
    }
}

TEST(BandLimiter, DelaysTheWholeSignalAsMuchAsTheFilteredOneAndCrossFadesWithoutAStep) {
    const double rate = 44100;
    BandLimiter limiter(rate, 220);
    std::vector<float> input(20000);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 0.4f * static_cast<float>(std::sin(2 * std::numbers::pi * 2000 * i / rate)) +
                   0.4f * static_cast<float>(std::sin(2 * std::numbers::pi * 17000 * i / rate));
    std::vector<float> whole;
    limiter.process(std::vector<float>(input.begin(), input.begin() + 8000), whole);
    // Unfiltered it is the input delayed by exactly delay() frames.
    for (size_t i = static_cast<size_t>(limiter.delay()); i < whole.size(); ++i)
        ASSERT_FLOAT_EQ(whole[i], input[i - static_cast<size_t>(limiter.delay())]);
    // Set between two calls, so the change begins with the output for input frame 8000.
    limiter.setBand(FrequencyBand{15000, 20000});
    std::vector<float> banded;
    limiter.process(std::vector<float>(input.begin() + 8000, input.end()), banded);
    // Starts 4000 frames in, to measure after the delay and the cross-fade have passed.
    const std::span<const float> settled(banded.data() + 4000, 4096);
    EXPECT_NEAR(tonaro::testing::toneAmplitude(settled, 17000, rate), 0.4, 0.01);
    EXPECT_LT(tonaro::testing::toneAmplitude(settled, 2000, rate), 0.4 * 1e-3);
    // The switch is a cross-fade: no sample moves further than the two tones together can in one frame.
    std::vector<float> joined(whole.end() - 50, whole.end());
    joined.insert(joined.end(), banded.begin(), banded.begin() + 400);
    // A sine of amplitude A moves at most 2A·sin(πf/rate) per frame. Taking both tones' 0.8 at the
    // faster 17 kHz gives about 1.50, plus 0.01 of tolerance.
    EXPECT_LT(tonaro::testing::largestStep(joined), 0.8f * 2.0f * static_cast<float>(std::sin(std::numbers::pi * 17000 / rate)) + 0.01f);
}
