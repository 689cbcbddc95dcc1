/*
 * Wraps a libswresample context that exists only when the rounded rates differ; without one,
 * samples are copied straight through. convert() and flush() both go through run(), which appends
 * to the caller's vector.
 */
#include "TonaroPlayback/MonoResampler.h"

#include "TonaroDecoding/FFmpegLibrary.h"
#include "TonaroDomain/TonaroError.h"

#include <cmath>

namespace tonaro {

void MonoResampler::ContextDeleter::operator()(SwrContext* context) const {
    // swr_free() takes the pointer's address and nulls it; here that is only the local parameter.
    FFmpegLibrary::get().swr_free(&context);
}

MonoResampler::MonoResampler(double inputRate, double outputRate)
    : inputRate_(static_cast<int>(std::lround(inputRate))), outputRate_(static_cast<int>(std::lround(outputRate))) {
    if (inputRate_ != outputRate_)
        open();
}

MonoResampler::~MonoResampler() = default;

void MonoResampler::open() {
    const FFmpegLibrary& ffmpeg = FFmpegLibrary::get();
    AVChannelLayout mono;
    ffmpeg.av_channel_layout_default(&mono, 1);
    SwrContext* created = nullptr;
    const int status = ffmpeg.swr_alloc_set_opts2(&created, &mono, AV_SAMPLE_FMT_FLT, outputRate_, &mono,
                                                  AV_SAMPLE_FMT_FLT, inputRate_, 0, nullptr);
    // Ownership is taken before the checks, so a context that fails to initialise is still freed.
    // Any earlier context is released here too, which is how flush() starts over.
    context_.reset(created);
    if (status < 0 || !context_ || ffmpeg.swr_init(context_.get()) < 0)
        throw TonaroError::decodingFailed("no se pudo preparar la conversión de frecuencia de muestreo");
}

void MonoResampler::run(const float* input, int frames, std::vector<float>& output) {
    const FFmpegLibrary& ffmpeg = FFmpegLibrary::get();
    // An upper bound that includes samples held inside the resampler. The output grows to it, then
    // shrinks to what was really made; a failed conversion adds nothing.
    const int bound = ffmpeg.swr_get_out_samples(context_.get(), frames);
    if (bound <= 0)
        return;
    const size_t first = output.size();
    output.resize(first + static_cast<size_t>(bound));
    auto* out = reinterpret_cast<uint8_t*>(output.data() + first);
    const auto* in = reinterpret_cast<const uint8_t*>(input);
    const int made = ffmpeg.swr_convert(context_.get(), &out, bound, input ? &in : nullptr, frames);
    output.resize(first + static_cast<size_t>(std::max(0, made)));
}

void MonoResampler::convert(const std::vector<float>& input, std::vector<float>& output) {
    if (!context_) {
        output.insert(output.end(), input.begin(), input.end());
        return;
    }
    // An empty vector's data() may be null, which run() would pass on as the signal to drain the
    // resampler.
    if (!input.empty())
        run(input.data(), static_cast<int>(input.size()), output);
}

void MonoResampler::flush(std::vector<float>& output) {
    if (!context_)
        return;
    // Null input with 0 frames makes the resampler give up its buffered tail, after which a new
    // context replaces the drained one.
    run(nullptr, 0, output);
    open();
}

} // namespace tonaro
