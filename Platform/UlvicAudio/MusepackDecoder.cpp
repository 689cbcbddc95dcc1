#include "UlvicAudio/MusepackDecoder.h"

#include "UlvicAudio/UlvicError.h"

#include <mpc/mpcdec.h>

#include <algorithm>
#include <cstring>

namespace ulvic {

struct MusepackDecoder::State {
    mpc_reader reader{};
    bool readerOpen = false;
    mpc_demux* demux = nullptr;
    mpc_streaminfo info{};
    ProcessingFormat format;
    int64_t length = 0;
    int64_t position = 0; // next frame delivered
    // Frames decoded by the library but not yet delivered.
    std::vector<float> pending;
    std::size_t pendingOffset = 0; // in samples
    bool ended = false;

    ~State() {
        if (demux)
            mpc_demux_exit(demux);
        if (readerOpen)
            mpc_reader_exit_stdio(&reader);
    }
};

MusepackDecoder::MusepackDecoder(std::filesystem::path path) : path_(std::move(path)) {}
MusepackDecoder::~MusepackDecoder() = default;

bool MusepackDecoder::isOpen() const {
    return state_ != nullptr;
}

void MusepackDecoder::open() {
    if (state_)
        return;
    auto state = std::make_unique<State>();
    if (mpc_reader_init_stdio(&state->reader, path_.c_str()) != MPC_STATUS_OK)
        throw Error("Musepack: cannot open " + path_.string());
    state->readerOpen = true;
    state->demux = mpc_demux_init(&state->reader);
    if (!state->demux)
        throw Error("Musepack: not a Musepack stream");
    mpc_demux_get_info(state->demux, &state->info);
    if (state->info.channels < 1 || state->info.channels > 8 || state->info.sample_freq == 0)
        throw Error("Musepack: unusable stream parameters");
    state->format = {SampleFormat::float32, true, static_cast<double>(state->info.sample_freq),
                     static_cast<int>(state->info.channels)};
    state->length = std::max<int64_t>(0, mpc_streaminfo_get_length_samples(&state->info));
    state_ = std::move(state);
}

void MusepackDecoder::close() {
    state_.reset();
}

void MusepackDecoder::requireOpen() const {
    if (!state_)
        throw Error("decoder is not open");
}

ProcessingFormat MusepackDecoder::processingFormat() const {
    requireOpen();
    return state_->format;
}

int64_t MusepackDecoder::frameLength() const {
    requireOpen();
    return state_->length;
}

void MusepackDecoder::seekToFrame(int64_t frame) {
    requireOpen();
    frame = std::clamp<int64_t>(frame, 0, state_->length);
    if (mpc_demux_seek_sample(state_->demux, static_cast<mpc_uint64_t>(frame)) != MPC_STATUS_OK)
        throw Error("Musepack: cannot seek to frame " + std::to_string(frame));
    state_->position = frame;
    state_->pending.clear();
    state_->pendingOffset = 0;
    state_->ended = false;
}

void MusepackDecoder::decode(AudioBuffer& buffer, int64_t frames) {
    requireOpen();
    auto& state = *state_;
    if (!(buffer.format() == state.format))
        throw Error("buffer format does not match the decoder");
    const auto channels = static_cast<std::size_t>(state.format.channelCount);
    int64_t wanted = std::min({frames, buffer.capacity(), state.length - state.position});
    float* output = buffer.floatPlane(0);
    int64_t done = 0;
    std::vector<MPC_SAMPLE_FORMAT> frameSamples(MPC_DECODER_BUFFER_LENGTH);
    while (done < wanted) {
        if (state.pendingOffset >= state.pending.size()) {
            if (state.ended)
                break;
            mpc_frame_info frame{};
            frame.buffer = frameSamples.data();
            if (mpc_demux_decode(state.demux, &frame) != MPC_STATUS_OK)
                throw Error("Musepack: corrupt stream at frame " + std::to_string(state.position + done));
            if (frame.bits == -1) {
                state.ended = true;
                break;
            }
            const auto samples = std::min<std::size_t>(frame.samples, MPC_FRAME_LENGTH * 2) * channels;
            state.pending.assign(frameSamples.begin(),
                                 frameSamples.begin() + static_cast<std::ptrdiff_t>(samples));
            state.pendingOffset = 0;
            continue;
        }
        const auto available = static_cast<int64_t>((state.pending.size() - state.pendingOffset) / channels);
        const auto take = std::min(available, wanted - done);
        std::memcpy(output + static_cast<std::size_t>(done) * channels,
                    state.pending.data() + state.pendingOffset,
                    static_cast<std::size_t>(take) * channels * sizeof(float));
        state.pendingOffset += static_cast<std::size_t>(take) * channels;
        done += take;
    }
    // The last frame may be counted short in the header; anything more than a frame missing is a cut-off
    // file.
    if (done == 0 && wanted > MPC_FRAME_LENGTH)
        throw Error("Musepack: the audio ends at frame " + std::to_string(state.position) + " of " +
                    std::to_string(state.length) + " (truncated or corrupt file)");
    state.position += done;
    buffer.setFrameLength(done);
}

} // namespace ulvic
