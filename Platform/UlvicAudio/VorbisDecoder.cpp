/*
 * Reads Ogg Vorbis through vorbisfile and copies its per-channel float blocks into the caller's
 * planes. open settles one format for the whole stream, and decode demands it of the buffer.
 * position_ advances with the decoded frames and jumps on a seek; decode compares it with the
 * total length to tell a normal end from a file cut short.
 */
#include "UlvicAudio/VorbisDecoder.h"

#include "UlvicAudio/UlvicError.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace ulvic {

struct VorbisDecoder::File {
    OggVorbis_File handle{};
    // Keeps the destructor from clearing a handle that ov_fopen did not open.
    bool opened = false;
    ~File() {
        if (opened)
            ov_clear(&handle);
    }
};

VorbisDecoder::VorbisDecoder(std::filesystem::path path) : path_(std::move(path)) {}
VorbisDecoder::~VorbisDecoder() = default;

void VorbisDecoder::open() {
    if (file_)
        return;
    // The handle points into itself, so it is opened in place and never copied; ov_fopen clears it on
    // failure.
    auto file = std::make_unique<File>();
    const int result = ov_fopen(path_.c_str(), &file->handle);
    if (result != 0)
        throw Error("Vorbis: cannot open the stream (error " + std::to_string(result) + ")");
    file->opened = true;
    const vorbis_info* info = ov_info(&file->handle, 0);
    if (!info || info->channels < 1 || info->rate < 1)
        throw Error("Vorbis: unusable stream parameters");
    // A single read loop can run from one chained link into the next while filling the same
    // buffer, so all links must share channel count and rate.
    for (int link = 1; link < ov_streams(&file->handle); ++link) {
        const vorbis_info* other = ov_info(&file->handle, link);
        if (!other || other->channels != info->channels || other->rate != info->rate)
            throw Error("Vorbis: chained streams with differing formats");
    }
    format_ = {SampleFormat::float32, false, static_cast<double>(info->rate), info->channels};
    position_ = 0;
    file_ = std::move(file);
}

void VorbisDecoder::close() {
    file_.reset();
}

void VorbisDecoder::requireOpen() const {
    if (!file_)
        throw Error("decoder is not open");
}

ProcessingFormat VorbisDecoder::processingFormat() const {
    requireOpen();
    return format_;
}

int64_t VorbisDecoder::frameLength() const {
    requireOpen();
    // -1 asks for the sum over all links; the error code given for an unseekable stream becomes 0.
    const auto total = ov_pcm_total(&file_->handle, -1);
    return total < 0 ? 0 : total;
}

bool VorbisDecoder::supportsSeeking() const {
    requireOpen();
    return ov_seekable(&file_->handle) != 0;
}

void VorbisDecoder::seekToFrame(int64_t frame) {
    requireOpen();
    // An unseekable stream has length 0 here, so the target becomes 0 and ov_pcm_seek reports the
    // failure.
    frame = std::clamp<int64_t>(frame, 0, frameLength());
    const int result = ov_pcm_seek(&file_->handle, frame);
    if (result != 0)
        throw Error("Vorbis: cannot seek to frame " + std::to_string(frame) + " (error " +
                    std::to_string(result) + ")");
    position_ = frame;
}

void VorbisDecoder::decode(AudioBuffer& buffer, int64_t frames) {
    requireOpen();
    if (!(buffer.format() == format_))
        throw Error("buffer format does not match the decoder");
    const int64_t wanted =
        std::clamp<int64_t>(std::min(frames, buffer.capacity()), 0, std::numeric_limits<int>::max());
    int64_t done = 0;
    int holes = 0;
    while (done < wanted) {
        float** pcm = nullptr;
        int section = 0;
        // One call may return fewer frames than asked, hence the loop. pcm points to the library's
        // own memory, so the samples are copied before the next read.
        const long got = ov_read_float(&file_->handle, &pcm, static_cast<int>(wanted - done), &section);
        // Up to 63 gaps per call are skipped; the 64th falls through to the throw below.
        if (got == OV_HOLE && ++holes < 64)
            continue; // a gap in the data; vorbisfile resynchronises
        if (got < 0)
            throw Error("Vorbis: corrupt stream (error " + std::to_string(got) + ")");
        if (got == 0)
            break;
        for (int c = 0; c < format_.channelCount; ++c)
            std::memcpy(buffer.floatPlane(c) + done, pcm[c], static_cast<std::size_t>(got) * sizeof(float));
        done += got;
    }
    const auto length = frameLength();
    // Only a call that got nothing throws, so a short last read is still delivered and the next
    // call reports the cut.
    if (done == 0 && wanted > 0 && length > 0 && position_ < length)
        throw TruncatedStreamError("Vorbis", position_, length);
    position_ += done;
    buffer.setFrameLength(done);
}

} // namespace ulvic
