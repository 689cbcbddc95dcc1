/*
 * Unpacks WavPack audio through libwavpack straight into the caller's interleaved buffer. open
 * chooses the sample format and the shift that goes with it, and decode applies the shift to
 * integer samples after unpacking. seekToFrame keeps position_ and atEnd_ up to date, by which
 * decode tells the end of the stream from a file cut short.
 */
#include "UlvicAudio/WavPackDecoder.h"

#include "UlvicAudio/UlvicError.h"

#include <wavpack/wavpack.h>

#include <algorithm>
#include <limits>

namespace ulvic {

void WavPackDecoder::ContextCloser::operator()(WavpackContext* context) const {
    WavpackCloseFile(context);
}

WavPackDecoder::WavPackDecoder(std::filesystem::path path) : path_(std::move(path)) {}

void WavPackDecoder::open() {
    if (context_)
        return;
    // Room for the library's error text of up to 80 characters and its terminator.
    char message[81] = {};
    std::unique_ptr<WavpackContext, ContextCloser> context(
        WavpackOpenFileInput(path_.c_str(), message, OPEN_WVC | OPEN_NORMALIZE | OPEN_DSD_AS_PCM, 0));
    if (!context)
        throw Error(std::string("WavPack: ") + message);
    const int channels = WavpackGetNumChannels(context.get());
    const auto rate = WavpackGetSampleRate(context.get());
    const int bytes = WavpackGetBytesPerSample(context.get());
    const bool isFloat = (WavpackGetMode(context.get()) & MODE_FLOAT) != 0;
    if (channels < 1 || rate == 0 || bytes < 1 || bytes > 4)
        throw Error("WavPack: unusable stream parameters");
    format_ = {isFloat ? SampleFormat::float32 : SampleFormat::int32, true, static_cast<double>(rate),
               channels};
    // 2-byte samples move left by 16, so 0x1234 becomes 0x12340000; 3-byte ones move by 8, and
    // 4-byte ones stay as they are.
    shift_ = isFloat ? 0 : 32 - 8 * bytes;
    position_ = 0;
    atEnd_ = false;
    context_ = std::move(context);
}

void WavPackDecoder::close() {
    context_.reset();
}

void WavPackDecoder::requireOpen() const {
    if (!context_)
        throw Error("decoder is not open");
}

ProcessingFormat WavPackDecoder::processingFormat() const {
    requireOpen();
    return format_;
}

int64_t WavPackDecoder::frameLength() const {
    requireOpen();
    return WavpackGetNumSamples64(context_.get());
}

bool WavPackDecoder::isLossless() const {
    requireOpen();
    // A hybrid file is lossless only together with its correction file, so the open context is
    // asked.
    return (WavpackGetMode(context_.get()) & MODE_LOSSLESS) != 0;
}

void WavPackDecoder::seekToFrame(int64_t frame) {
    requireOpen();
    const auto length = frameLength();
    frame = std::max<int64_t>(frame, 0);
    // A negative length means unknown; the target then goes to the library unchecked against it.
    if (length >= 0 && frame >= length) {
        // The library cannot seek to the end itself; remember that nothing is left.
        position_ = length;
        atEnd_ = true;
        return;
    }
    atEnd_ = false;
    if (!WavpackSeekSample64(context_.get(), frame)) {
        // A failed seek leaves the context unusable; reopen so the decoder stays valid.
        close();
        // Puts the decoder back at frame 0, where it stands when the caller gets the error.
        open();
        throw Error("WavPack: cannot seek to frame " + std::to_string(frame));
    }
    position_ = frame;
}

void WavPackDecoder::decode(AudioBuffer& buffer, int64_t frames) {
    requireOpen();
    if (!(buffer.format() == format_))
        throw Error("buffer format does not match the decoder");
    const auto count = static_cast<uint32_t>(
        std::clamp<int64_t>(std::min(frames, buffer.capacity()), 0, std::numeric_limits<int32_t>::max() / 8));
    // Returns before the truncation test, which would take an empty request for a file cut short.
    if (count == 0 || atEnd_) {
        buffer.setFrameLength(0);
        return;
    }
    // For float audio the library stores the float's bits in the same 32-bit words, so one pointer
    // serves both formats.
    auto* samples = reinterpret_cast<int32_t*>(buffer.plane(0));
    const auto got = WavpackUnpackSamples(context_.get(), samples, count);
    if (shift_ > 0) {
        const auto total = static_cast<std::size_t>(got) * static_cast<std::size_t>(format_.channelCount);
        for (std::size_t i = 0; i < total; ++i)
            samples[i] = static_cast<int32_t>(static_cast<uint32_t>(samples[i]) << shift_);
    }
    const auto length = WavpackGetNumSamples64(context_.get());
    if (got == 0 && length > 0 && position_ < length)
        throw TruncatedStreamError("WavPack", position_, length);
    position_ += got;
    buffer.setFrameLength(got);
}

} // namespace ulvic
