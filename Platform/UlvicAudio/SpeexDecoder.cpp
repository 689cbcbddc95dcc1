/*
 * Turns an Ogg Speex file into interleaved int16 frames, keeping all that one stream needs in a
 * State that exists only while the decoder is open. open reads the headers and sets up libspeex;
 * decode then copies from the samples of the current packet and calls decodePacket for another
 * when they run out. State keeps separate counts: decoded for what the codec has produced,
 * pendingOffset for what has been handed out of the current packet, and position for what callers
 * have received. seekToFrame goes through close, open and decode, so it starts all of them afresh.
 */
#include "UlvicAudio/SpeexDecoder.h"

#include "UlvicAudio/OggPacketReader.h"
#include "UlvicAudio/UlvicError.h"

#include <speex/speex.h>
#include <speex/speex_callbacks.h>
#include <speex/speex_header.h>
#include <speex/speex_stereo.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace ulvic {

namespace {
// Upper bounds for what a header may ask: a larger count of frames per packet is lowered to its
// bound, while a larger frame size makes open throw.
constexpr int maximumFramesPerPacket = 10;
constexpr int maximumFrameSize = 2048;
} // namespace

// Owns the libspeex objects of one stream. It must be destructible half built, since open can
// throw partway through.
struct SpeexDecoder::State {
    std::optional<OggPacketReader> reader;
    void* decoder = nullptr;
    SpeexBits bits{};
    // Tells the destructor whether speex_bits_init has run; the struct itself has no null value to
    // test, unlike the two pointers.
    bool bitsReady = false;
    SpeexStereoState* stereo = nullptr;
    ProcessingFormat format;
    int frameSize = 0;
    int framesPerPacket = 1;
    int extraHeaders = 0;
    int lookahead = 0;
    int64_t length = 0;
    int64_t decoded = 0;  // frames produced by the decoder, the look-ahead included
    int64_t position = 0; // next frame delivered
    std::vector<int16_t> pending;
    std::size_t pendingOffset = 0; // in samples
    // Set once the packets run out, so that later calls do not ask the reader again.
    bool ended = false;

    ~State() {
        if (decoder)
            speex_decoder_destroy(decoder);
        if (bitsReady)
            speex_bits_destroy(&bits);
        if (stereo)
            speex_stereo_state_destroy(stereo);
    }
};

SpeexDecoder::SpeexDecoder(std::filesystem::path path) : path_(std::move(path)) {}
SpeexDecoder::~SpeexDecoder() = default;

bool SpeexDecoder::isOpen() const {
    return state_ != nullptr;
}

// Builds the State in a local and moves it to state_ at the very end, so a throw on the way frees
// the parts made so far and leaves the decoder closed. Does nothing when already open.
void SpeexDecoder::open() {
    if (state_)
        return;
    auto state = std::make_unique<State>();
    state->reader.emplace(path_);
    OggPacketReader::Packet packet;
    if (!state->reader->next(packet))
        throw Error("Speex: no Ogg stream");
    // libspeex allocates the header, so it is paired with the library's own free function; null
    // means the packet is no Speex header.
    std::unique_ptr<SpeexHeader, void (*)(void*)> header(
        speex_packet_to_header(reinterpret_cast<char*>(packet.data.data()),
                               static_cast<int>(packet.data.size())),
        speex_header_free);
    if (!header)
        throw Error("Speex: not a Speex stream");
    // Tested before the mode lookup, because the mode number comes from the file and must lie
    // below SPEEX_NB_MODES.
    if (header->mode < 0 || header->mode >= SPEEX_NB_MODES || header->nb_channels < 1 ||
        header->nb_channels > 2 || header->rate < 1000 || header->rate > 192000)
        throw Error("Speex: unusable stream parameters");
    const SpeexMode* mode = speex_lib_get_mode(header->mode);
    state->decoder = speex_decoder_init(mode);
    if (!state->decoder)
        throw Error("Speex: cannot create the decoder");
    int enhance = 1;
    speex_decoder_ctl(state->decoder, SPEEX_SET_ENH, &enhance);
    speex_decoder_ctl(state->decoder, SPEEX_GET_FRAME_SIZE, &state->frameSize);
    int rate = header->rate;
    speex_decoder_ctl(state->decoder, SPEEX_SET_SAMPLING_RATE, &rate);
    // The delay to drop is the encoder's look-ahead plus the decoder's own; granule positions count neither.
    int decoderDelay = 0;
    speex_decoder_ctl(state->decoder, SPEEX_GET_LOOKAHEAD, &decoderDelay);
    {
        // This encoder is made only to be asked for its look-ahead in the same mode.
        void* encoder = speex_encoder_init(mode);
        if (!encoder)
            throw Error("Speex: cannot create the encoder");
        speex_encoder_ctl(encoder, SPEEX_GET_LOOKAHEAD, &state->lookahead);
        speex_encoder_destroy(encoder);
    }
    state->lookahead += decoderDelay;
    if (state->frameSize < 1 || state->frameSize > maximumFrameSize)
        throw Error("Speex: unusable frame size");
    // A header that states 0 frames per packet counts as 1, so decodePacket still tries one frame.
    state->framesPerPacket = std::clamp(header->frames_per_packet, 1, maximumFramesPerPacket);
    state->extraHeaders = std::clamp(header->extra_headers, 0, 16);
    // Speex stereo is a mono signal with in-band stereo messages. The handler stores them in
    // state->stereo, from which speex_decode_stereo_int spreads each frame over two channels.
    if (header->nb_channels == 2) {
        state->stereo = speex_stereo_state_init();
        SpeexCallback callback{};
        callback.callback_id = SPEEX_INBAND_STEREO;
        callback.func = speex_std_stereo_request_handler;
        callback.data = state->stereo;
        speex_decoder_ctl(state->decoder, SPEEX_SET_HANDLER, &callback);
    }
    speex_bits_init(&state->bits);
    state->bitsReady = true;
    state->format = {SampleFormat::int16, true, static_cast<double>(header->rate), header->nb_channels};
    // Header, comments and extra headers are not audio.
    for (int skip = 0; skip < 1 + state->extraHeaders; ++skip)
        if (!state->reader->next(packet))
            throw Error("Speex: stream ends inside its headers");
    const auto lastGranule = state->reader->lastGranulePosition();
    // A negative position becomes length 0, at which decode delivers nothing.
    state->length = std::max<int64_t>(0, lastGranule);
    // Skips one packet more than the loop above, the Speex header itself, so it relies on the
    // reader being back at the first packet after lastGranulePosition.
    for (int skip = 0; skip < 2 + state->extraHeaders; ++skip)
        state->reader->next(packet);
    state_ = std::move(state);
}

void SpeexDecoder::close() {
    state_.reset();
}

void SpeexDecoder::requireOpen() const {
    if (!state_)
        throw Error("decoder is not open");
}

ProcessingFormat SpeexDecoder::processingFormat() const {
    requireOpen();
    return state_->format;
}

int64_t SpeexDecoder::frameLength() const {
    requireOpen();
    return state_->length;
}

// Replaces pending with the frames of one packet, so the old samples must be used up before the
// call. pending can be empty even on true, when the look-ahead takes up the whole packet.
bool SpeexDecoder::decodePacket() {
    auto& state = *state_;
    OggPacketReader::Packet packet;
    if (!state.reader->next(packet))
        return false;
    const int channels = state.format.channelCount;
    speex_bits_read_from(&state.bits, reinterpret_cast<char*>(packet.data.data()),
                         static_cast<int>(packet.data.size()));
    // Twice the frame size, as the stereo step widens the mono frame in place.
    std::vector<spx_int16_t> frame(static_cast<std::size_t>(state.frameSize * 2));
    state.pending.clear();
    state.pendingOffset = 0;
    for (int i = 0; i < state.framesPerPacket; ++i) {
        const int result = speex_decode_int(state.decoder, &state.bits, frame.data());
        if (result == -1)
            break; // the packet holds fewer frames (terminator)
        if (result < 0)
            throw Error("Speex: corrupt packet");
        // A negative remainder means that the decoder read past the end of the packet.
        if (speex_bits_remaining(&state.bits) < 0)
            throw Error("Speex: packet overrun");
        if (channels == 2)
            speex_decode_stereo_int(frame.data(), state.frameSize, state.stereo);
        // Drop the encoder's look-ahead at the very start.
        const int64_t skip = std::clamp<int64_t>(state.lookahead - state.decoded, 0, state.frameSize);
        // With a look-ahead of 200 and frames of 160, the first frame is dropped whole, the second
        // loses 40 and later ones nothing. skip counts frames, hence the factor for the channels.
        state.pending.insert(state.pending.end(), frame.begin() + skip * channels,
                             frame.begin() + static_cast<std::ptrdiff_t>(state.frameSize) * channels);
        state.decoded += state.frameSize;
    }
    return true;
}

void SpeexDecoder::decode(AudioBuffer& buffer, int64_t frames) {
    requireOpen();
    auto& state = *state_;
    if (!(buffer.format() == state.format))
        throw Error("buffer format does not match the decoder");
    const auto channels = static_cast<std::size_t>(state.format.channelCount);
    // The last limit cuts the stream at its length: at position 900 of 1000, a request for 512
    // gets 100.
    const int64_t wanted = std::min({frames, buffer.capacity(), state.length - state.position});
    int16_t* output = buffer.int16Plane(0);
    int64_t done = 0;
    while (done < wanted) {
        if (state.pendingOffset >= state.pending.size()) {
            if (state.ended || !decodePacket()) {
                state.ended = true;
                break;
            }
            // Tests pending again, since the new packet may have left it empty.
            continue;
        }
        // Converts samples to frames: 320 pending stereo samples are 160 frames.
        const auto available = static_cast<int64_t>((state.pending.size() - state.pendingOffset) / channels);
        const auto take = std::min(available, wanted - done);
        std::memcpy(output + static_cast<std::size_t>(done) * channels,
                    state.pending.data() + state.pendingOffset,
                    static_cast<std::size_t>(take) * channels * sizeof(int16_t));
        state.pendingOffset += static_cast<std::size_t>(take) * channels;
        done += take;
    }
    state.position += done;
    buffer.setFrameLength(done);
}

// Reopens and discards decoded audio until position reaches the target; frame 20000 takes decodes
// of 8192, 8192 and 3616. The clamp comes first because close drops the length.
void SpeexDecoder::seekToFrame(int64_t frame) {
    requireOpen();
    frame = std::clamp<int64_t>(frame, 0, state_->length);
    close();
    open();
    const auto format = state_->format;
    AudioBuffer scratch(format, 8192);
    while (state_->position < frame) {
        decode(scratch, frame - state_->position);
        // No progress means that the packets ended before the length taken from the last granule
        // position.
        if (scratch.frameLength() == 0)
            throw Error("Speex: cannot seek to frame " + std::to_string(frame));
    }
}

} // namespace ulvic
