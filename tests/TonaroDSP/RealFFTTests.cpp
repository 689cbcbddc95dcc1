#include "TonaroDSP/RealFFT.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

using namespace tonaro;

namespace {

// |X_k|² of the plain unnormalised DFT, in double precision.
std::vector<double> naivePowerSpectrum(const std::vector<float>& x) {
    const size_t n = x.size();
    std::vector<double> power(n / 2 + 1);
    for (size_t k = 0; k <= n / 2; ++k) {
        double re = 0.0;
        double im = 0.0;
        for (size_t j = 0; j < n; ++j) {
            // Reduce j·k mod n first so the angle stays exact for large n.
            const double angle =
                -2.0 * std::numbers::pi * static_cast<double>((j * k) % n) / static_cast<double>(n);
            re += x[j] * std::cos(angle);
            im += x[j] * std::sin(angle);
        }
        power[k] = re * re + im * im;
    }
    return power;
}

} // namespace

TEST(RealFFTTests, OnlyPowersOfTwoFromTwoCanBeCreated) {
    for (int64_t size : {-4, 0, 1, 3, 6, 1000, 16383})
        EXPECT_EQ(RealFFT::make(size), nullptr) << size;
    for (int64_t size : {2, 4, 256, 16384}) {
        auto fft = RealFFT::make(size);
        ASSERT_NE(fft, nullptr) << size;
        EXPECT_EQ(fft->size(), size);
        EXPECT_EQ(fft->binCount(), size / 2 + 1);
        EXPECT_EQ(uint64_t{1} << fft->log2Size(), static_cast<uint64_t>(size));
    }
}

TEST(RealFFTTests, WorkedSpectraAreTheUnnormalisedDFT) {
    auto fft = RealFFT::make(8);
    std::vector<float> out(5, -1.0f);

    fft->powerSpectrum(std::vector<float>(8, 1.0f), out);
    EXPECT_FLOAT_EQ(out[0], 64.0f); // (Σ 1)² with no division by the size
    for (size_t k = 1; k < 5; ++k)
        EXPECT_NEAR(out[k], 0.0f, 1e-10f) << k;

    std::vector<float> cosine(8);
    for (size_t j = 0; j < 8; ++j)
        cosine[j] = static_cast<float>(std::cos(2 * std::numbers::pi * 2 * j / 8.0));
    fft->powerSpectrum(cosine, out);
    for (size_t k = 0; k < 5; ++k)
        EXPECT_NEAR(out[k], k == 2 ? 16.0f : 0.0f, 1e-5f) << k; // no doubling of the one-sided bin

    std::vector<float> nyquist{1, -1, 1, -1, 1, -1, 1, -1};
    fft->powerSpectrum(nyquist, out);
    EXPECT_FLOAT_EQ(out[4], 64.0f);
    EXPECT_NEAR(out[0], 0.0f, 1e-10f);
}

TEST(RealFFTTests, MatchesNaiveDFTOnRandomFrames) {
    std::mt19937 generator(7);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    for (int64_t size : {2, 4, 8, 64, 256, 1024, 4096}) {
        auto fft = RealFFT::make(size);
        std::vector<float> frame(static_cast<size_t>(size));
        for (float& x : frame)
            x = sample(generator);
        std::vector<float> out(static_cast<size_t>(fft->binCount()));
        fft->powerSpectrum(frame, out);
        const auto expected = naivePowerSpectrum(frame);
        // Tolerance: a float FFT's error per bin is about ε·log2(n) of the spectrum's energy scale; by
        // Parseval that scale is n·Σx². 1e-5 of it is ~10× the worst float rounding at 4096 points yet far
        // below any real error (a wrong scale, a doubled bin or a shifted bin would be off by the order of
        // the bin's own power).
        double energy = 0.0;
        for (float x : frame)
            energy += static_cast<double>(x) * x;
        const double tolerance = 1e-5 * static_cast<double>(size) * energy;
        for (size_t k = 0; k < out.size(); ++k)
            ASSERT_NEAR(out[k], expected[k], tolerance) << "size " << size << " bin " << k;
    }
}

TEST(RealFFTTests, ShortFrameOrOutputWritesNothing) {
    auto fft = RealFFT::make(8);
    std::vector<float> out(5, -1.0f);
    fft->powerSpectrum(std::vector<float>(7, 1.0f), out);
    EXPECT_EQ(out, std::vector<float>(5, -1.0f));
    std::vector<float> shortOut(4, -1.0f);
    fft->powerSpectrum(std::vector<float>(8, 1.0f), shortOut);
    EXPECT_EQ(shortOut, std::vector<float>(4, -1.0f));
    // A longer frame uses its first size samples only.
    std::vector<float> longFrame(16, 0.0f);
    std::fill_n(longFrame.begin(), 8, 1.0f);
    fft->powerSpectrum(longFrame, out);
    EXPECT_FLOAT_EQ(out[0], 64.0f);
}

TEST(RealFFTTests, TransformsPlannedOnSeveralThreadsAtOnceAgree) {
    std::vector<float> frame(1024);
    for (size_t j = 0; j < frame.size(); ++j)
        frame[j] = static_cast<float>(std::sin(0.1 * static_cast<double>(j)));
    std::vector<std::vector<float>> results(6);
    std::vector<std::thread> threads;
    for (auto& result : results) {
        threads.emplace_back([&frame, &result] {
            for (int round = 0; round < 20; ++round) {
                auto fft = RealFFT::make(1024);
                result.assign(513, 0.0f);
                fft->powerSpectrum(frame, result);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (const auto& result : results)
        EXPECT_EQ(result, results[0]);
}
