/*
 * Decodes Ogg Opus through opusfile into interleaved floats. open checks the stream before moving
 * the handle into file_, whose presence is what marks the decoder as open. decode reads onward
 * from opusfile's own position, while position_ counts the frames delivered so that an early end
 * can be noticed. seekToFrame keeps the two in step, with atEnd_ standing in for a seek to the
 * very end.
 */
#include "UlvicAudio/OpusDecoder.h"

#include "UlvicAudio/UlvicError.h"

#include <opus/opusfile.h>

#include <algorithm>
#include <limits>

namespace ulvic {

void OpusDecoder::FileCloser::operator()(OggOpusFile* file) const {
    op_free(file);
}

OpusDecoder::OpusDecoder(std::filesystem::path path) : path_(std::move(path)) {}

void OpusDecoder::open() {
    if (file_)
        return;
    int error = 0;
    std::unique_ptr<OggOpusFile, FileCloser> file(op_open_file(path_.c_str(), &error));
    if (!file)
        throw Error("Opus: cannot open the stream (error " + std::to_string(error) + ")");
    // A chained file may change its channel count from link to link, but format_ describes the
    // whole file, so differing links are refused.
    const int channels = op_channel_count(file.get(), 0);
    for (int link = 1; link < op_link_count(file.get()); ++link)
        if (op_channel_count(file.get(), link) != channels)
            throw Error("Opus: chained streams with differing channel counts");
    if (channels < 1)
        throw Error("Opus: no channels");
    // opusfile decodes at 48 kHz whatever input rate the header names.
    format_ = {SampleFormat::float32, true, 48000.0, channels};
    position_ = 0;
    atEnd_ = false;
    file_ = std::move(file);
}

void OpusDecoder::close() {
    file_.reset();
}

void OpusDecoder::requireOpen() const {
    if (!file_)
        throw Error("decoder is not open");
}

ProcessingFormat OpusDecoder::processingFormat() const {
    requireOpen();
    return format_;
}

int64_t OpusDecoder::frameLength() const {
    requireOpen();
    const auto total = op_pcm_total(file_.get(), -1);
    // opusfile gives a negative total when the source is not seekable; 0 then stands for an
    // unknown length.
    return total < 0 ? 0 : total;
}

bool OpusDecoder::supportsSeeking() const {
    requireOpen();
    return op_seekable(file_.get()) != 0;
}

void OpusDecoder::seekToFrame(int64_t frame) {
    requireOpen();
    frame = std::clamp<int64_t>(frame, 0, frameLength());
    // With an unknown or zero length every target is clamped to 0, and the second test sends it on
    // to opusfile instead of marking the end.
    if (frame == frameLength() && frame > 0) {
        // opusfile cannot seek to the very end; remember that nothing is left.
        position_ = frame;
        atEnd_ = true;
        return;
    }
    atEnd_ = false;
    const int result = op_pcm_seek(file_.get(), frame);
    if (result != 0)
        throw Error("Opus: cannot seek to frame " + std::to_string(frame) + " (error " +
                    std::to_string(result) + ")");
    position_ = frame;
}

void OpusDecoder::decode(AudioBuffer& buffer, int64_t frames) {
    requireOpen();
    if (!(buffer.format() == format_))
        throw Error("buffer format does not match the decoder");
    const int channels = format_.channelCount;
    // Keeps wanted * channels within the int that opusfile takes: for stereo at most 1073741823
    // frames. A negative request becomes 0.
    const int64_t wanted = std::clamp<int64_t>(std::min(frames, buffer.capacity()), 0,
                                               std::numeric_limits<int>::max() / channels);
    float* output = buffer.floatPlane(0);
    int64_t done = 0;
    int holes = 0;
    while (!atEnd_ && done < wanted) {
        // The size passed is in floats over all channels, but the result is in frames: 960 stereo
        // frames move the output on by 1920 floats. A call may return fewer than asked, hence the
        // loop.
        const int got = op_read_float(file_.get(), output + done * channels,
                                      static_cast<int>((wanted - done) * channels), nullptr);
        // Up to 63 gaps are skipped in one decode call; the 64th falls through to the error below.
        if (got == OP_HOLE && ++holes < 64)
            continue; // a gap in the data; opusfile resynchronises on the next page
        if (got < 0)
            throw Error("Opus: corrupt stream (error " + std::to_string(got) + ")");
        if (got == 0)
            break;
        done += got;
    }
    const auto length = frameLength();
    // An end before the known length counts as truncation only when this call delivered nothing.
    // Frames decoded just before the cut are therefore returned first, and the next call throws.
    // After a seek to the end position_ equals length, so the result is simply empty.
    if (done == 0 && wanted > 0 && length > 0 && position_ < length)
        throw TruncatedStreamError("Opus", position_, length);
    position_ += done;
    buffer.setFrameLength(done);
}

} // namespace ulvic
