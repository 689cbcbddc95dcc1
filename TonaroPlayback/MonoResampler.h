#pragma once

#include <memory>
#include <vector>

struct SwrContext;

namespace tonaro {

// Converts a mono float stream from one sample rate to another with FFmpeg's resampler (loaded on first use);
// passes the samples through untouched when the rates are equal. Throws TonaroError when FFmpeg is missing.
class MonoResampler {
public:
    MonoResampler(double inputRate, double outputRate);
    ~MonoResampler();
    MonoResampler(const MonoResampler&) = delete;
    MonoResampler& operator=(const MonoResampler&) = delete;

    // Appends the resampled `input` to `output`.
    void convert(const std::vector<float>& input, std::vector<float>& output);
    // Appends what the resampler still holds and starts over as if nothing had gone in.
    void flush(std::vector<float>& output);

private:
    struct ContextDeleter {
        void operator()(SwrContext* context) const;
    };
    void open();
    void run(const float* input, int frames, std::vector<float>& output);

    int inputRate_;
    int outputRate_;
    std::unique_ptr<SwrContext, ContextDeleter> context_;
};

} // namespace tonaro
