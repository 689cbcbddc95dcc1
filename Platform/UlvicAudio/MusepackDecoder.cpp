/*
 * Decodes Musepack through libmpcdec. open builds a State on the side and installs it only once it
 * is complete, so a failed open leaves the decoder closed. When the demuxer refuses the file, open
 * tries once more from a copy in memory whose seek-table offset packet is hidden. decode refills
 * State::pending from the library and copies from it to the caller, while State::position counts
 * the frames delivered; seekToFrame must reset both together.
 */
#include "UlvicAudio/MusepackDecoder.h"

#include "UlvicAudio/UlvicError.h"

#include <mpc/mpcdec.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

namespace ulvic {

namespace {

// The file's bytes as a libmpcdec reader, for the second try at a damaged file.
struct MemoryReader {
    std::vector<char> bytes;
    mpc_int32_t position = 0;

    // Recovers the object from the data pointer that open stores in the mpc_reader, as libmpcdec
    // passes only the reader to its callbacks.
    static MemoryReader& of(mpc_reader* reader) { return *static_cast<MemoryReader*>(reader->data); }
    static mpc_int32_t read(mpc_reader* reader, void* destination, mpc_int32_t size) {
        auto& self = of(reader);
        const auto available = static_cast<mpc_int32_t>(self.bytes.size()) - self.position;
        // Cuts the request to what is left and treats a negative size as 0. With 10 bytes,
        // position 8 and size 4, 2 bytes are copied and 2 returned; at the end the result is 0.
        const auto count = std::clamp<mpc_int32_t>(size, 0, std::max<mpc_int32_t>(available, 0));
        std::memcpy(destination, self.bytes.data() + self.position, static_cast<std::size_t>(count));
        self.position += count;
        return count;
    }
    static mpc_bool_t seek(mpc_reader* reader, mpc_int32_t offset) {
        auto& self = of(reader);
        // The end itself is a valid target, and a refused seek leaves the position as it was.
        if (offset < 0 || offset > static_cast<mpc_int32_t>(self.bytes.size()))
            return MPC_FALSE;
        self.position = offset;
        return MPC_TRUE;
    }
    static mpc_int32_t tell(mpc_reader* reader) { return of(reader).position; }
    static mpc_int32_t size(mpc_reader* reader) { return static_cast<mpc_int32_t>(of(reader).bytes.size()); }
    static mpc_bool_t canSeek(mpc_reader*) { return MPC_TRUE; }
};

// The whole file, when it is a version 8 stream small enough to hold, with its seek-table offset packet
// ("SO") renamed so the library skips it: a file cut short loses the seek table at its end, and the library
// then refuses the whole stream although every audio packet before the cut is intact.
std::optional<std::vector<char>> withoutSeekTableOffset(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // The upper limit of 1 GiB keeps every size and position within the 32-bit integers of the
    // reader callbacks. Below 4 bytes there is no room for the magic.
    if (error || size < 4 || size > (1u << 30))
        return std::nullopt;
    std::vector<char> bytes(static_cast<std::size_t>(size));
    std::ifstream input(path, std::ios::binary);
    if (!input.read(bytes.data(), static_cast<std::streamsize>(size)) ||
        std::memcmp(bytes.data(), "MPCK", 4) != 0)
        return std::nullopt;
    // Packets: a two-letter key, then their whole size (key and size included) in 7-bit groups.
    std::size_t at = 4;
    // A packet needs at least three bytes here: two for the key and one for the size.
    while (at + 3 <= bytes.size()) {
        uint64_t packetSize = 0;
        std::size_t cursor = at + 2;
        // The high bit of a byte says that another group follows. Bytes 0x81 0x00 give 1, then 1
        // << 7 | 0 = 128. Eight groups carry 56 bits, so packetSize cannot overflow.
        for (int group = 0; group < 8 && cursor < bytes.size(); ++group) {
            const auto byte = static_cast<unsigned char>(bytes[cursor++]);
            packetSize = (packetSize << 7) | (byte & 0x7F);
            if (!(byte & 0x80))
                break;
        }
        // The search ends at the first "AP" packet, so "SO" is only looked for ahead of it. A size
        // below 3 could not cover its own key and size byte, and 0 would keep the loop in place
        // forever; a size beyond the remaining bytes would step outside the buffer.
        if (std::memcmp(bytes.data() + at, "AP", 2) == 0 || packetSize < 3 || packetSize > bytes.size() - at)
            return std::nullopt;
        if (std::memcmp(bytes.data() + at, "SO", 2) == 0) {
            // Only the key changes, from "SO" to "XO", so the packet's size and the place of
            // everything after it stay valid.
            bytes[at] = 'X';
            return bytes;
        }
        at += static_cast<std::size_t>(packetSize);
    }
    // Without such a packet a second try would see the same bytes and fail again, so there is
    // nothing to return.
    return std::nullopt;
}

} // namespace

// Everything that lives from open to close. The demuxer works through the address of reader, and
// reader.data may point at memory, so a State must stay where it was created; the unique_ptr moves
// only the pointer to it.
struct MusepackDecoder::State {
    mpc_reader reader{};
    bool readerOpen = false;
    std::optional<MemoryReader> memory; // the reader's source on the second try
    mpc_demux* demux = nullptr;
    mpc_streaminfo info{};
    ProcessingFormat format;
    int64_t length = 0;
    int64_t position = 0; // next frame delivered
    // Frames decoded by the library but not yet delivered.
    std::vector<float> pending;
    std::size_t pendingOffset = 0; // in samples
    bool ended = false;

    // The demuxer is released before the reader it was built on. A memory reader needs no closing
    // call, which is why readerOpen is true only for the stdio one.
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
    // Set at once, so that ~State closes the file if a later step throws.
    state->readerOpen = true;
    state->demux = mpc_demux_init(&state->reader);
    if (!state->demux) {
        auto bytes = withoutSeekTableOffset(path_);
        if (!bytes)
            throw Error("Musepack: not a Musepack stream");
        // The stdio reader must be closed before its struct is overwritten below, or its file
        // handle would be lost. Clearing the flag keeps ~State from passing the memory reader to
        // the stdio exit function.
        mpc_reader_exit_stdio(&state->reader);
        state->readerOpen = false;
        // The bytes move into the State first, because the reader set up next keeps a pointer to
        // this object.
        state->memory.emplace(MemoryReader{std::move(*bytes)});
        state->reader = {&MemoryReader::read, &MemoryReader::seek,    &MemoryReader::tell,
                         &MemoryReader::size, &MemoryReader::canSeek, &*state->memory};
        state->demux = mpc_demux_init(&state->reader);
        if (!state->demux)
            throw Error("Musepack: not a Musepack stream");
    }
    mpc_demux_get_info(state->demux, &state->info);
    // A channel count of at least 1 also matters to decode, which divides by it.
    if (state->info.channels < 1 || state->info.channels > 8 || state->info.sample_freq == 0)
        throw Error("Musepack: unusable stream parameters");
    state->format = {SampleFormat::float32, true, static_cast<double>(state->info.sample_freq),
                     static_cast<int>(state->info.channels)};
    // A negative length becomes 0, which keeps the range 0…length valid for the clamp in
    // seekToFrame.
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
    // Targets outside the stream go to the nearest end instead of failing.
    frame = std::clamp<int64_t>(frame, 0, state_->length);
    if (mpc_demux_seek_sample(state_->demux, static_cast<mpc_uint64_t>(frame)) != MPC_STATUS_OK)
        throw Error("Musepack: cannot seek to frame " + std::to_string(frame));
    // Changed only after the library has moved. The pending samples belong to the old place and
    // would be played first if they were kept, and ended must be cleared so that decode asks the
    // library for packets again.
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
    // The smallest of request, room and frames left: 4096 asked, 2048 of capacity and 500 left
    // gives 500. Nothing past the declared length is delivered.
    int64_t wanted = std::min({frames, buffer.capacity(), state.length - state.position});
    float* output = buffer.floatPlane(0);
    int64_t done = 0;
    std::vector<MPC_SAMPLE_FORMAT> frameSamples(MPC_DECODER_BUFFER_LENGTH);
    while (done < wanted) {
        // Samples left over from an earlier call are used up before another packet is decoded.
        if (state.pendingOffset >= state.pending.size()) {
            if (state.ended)
                break;
            mpc_frame_info frame{};
            frame.buffer = frameSamples.data();
            if (mpc_demux_decode(state.demux, &frame) != MPC_STATUS_OK) {
                // A packet cut off by the end of the file is a file cut short.
                if (state.reader.tell(&state.reader) >= state.reader.get_size(&state.reader))
                    throw TruncatedStreamError("Musepack", state.position + done, state.length);
                throw Error("Musepack: corrupt stream at frame " + std::to_string(state.position + done));
            }
            // libmpcdec marks the end of the stream with -1 in bits. Remembering it stops later
            // calls from decoding past the end until a seek clears the flag.
            if (frame.bits == -1) {
                state.ended = true;
                break;
            }
            // frame.samples counts per channel, while pending holds interleaved values: 1152
            // stereo frames make 2304 floats. When the library returns no samples, pending stays
            // empty and the loop decodes the next packet.
            const auto samples = std::min<std::size_t>(frame.samples, MPC_FRAME_LENGTH * 2) * channels;
            state.pending.assign(frameSamples.begin(),
                                 frameSamples.begin() + static_cast<std::ptrdiff_t>(samples));
            state.pendingOffset = 0;
            continue;
        }
        // With 2304 stereo floats pending and an offset of 304, 1000 frames are available. If 600
        // are still wanted, 600 are copied and 400 wait for the next call.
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
        throw TruncatedStreamError("Musepack", state.position, state.length);
    // Reached only when nothing was thrown, so position counts just the frames handed over. The
    // caller learns of a short read from the buffer's frame length.
    state.position += done;
    buffer.setFrameLength(done);
}

} // namespace ulvic
