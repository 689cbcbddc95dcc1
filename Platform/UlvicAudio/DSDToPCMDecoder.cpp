/*
 * Makes one float frame per DSD byte by sliding the filter over a history of bytes for each
 * channel. seekToFrame sets up the history and the source position; decode tops the history up,
 * filters it and drops what later frames do not need. Between calls the history starts at
 * nextFrame_ + firstOffset(), with absentByte for places outside the stream.
 */
#include "UlvicAudio/DSDToPCMDecoder.h"

#include "UlvicAudio/UlvicError.h"

#include <algorithm>

namespace ulvic {

DSDToPCMDecoder::DSDToPCMDecoder(std::unique_ptr<DSDDecoder> source) : source_(std::move(source)) {
    if (!source_)
        throw Error("no DSD decoder");
}

void DSDToPCMDecoder::open() {
    if (source_->isOpen())
        return;
    source_->open();
    // The rate and channel count are known only once the source has parsed its header.
    filter_.emplace(source_->sampleRate());
    history_.assign(static_cast<std::size_t>(source_->channelCount()), {});
    seekToFrame(0);
}

void DSDToPCMDecoder::close() {
    source_->close();
    history_.clear();
}

void DSDToPCMDecoder::requireOpen() const {
    if (!source_->isOpen())
        throw Error("decoder is not open");
}

ProcessingFormat DSDToPCMDecoder::processingFormat() const {
    requireOpen();
    return {SampleFormat::float32, false, static_cast<double>(source_->sampleRate()) / 8.0,
            source_->channelCount()};
}

void DSDToPCMDecoder::seekToFrame(int64_t frame) {
    requireOpen();
    // The limit is the declared length, so a seek may land in the missing part of a cut-off file;
    // decode then throws.
    nextFrame_ = std::clamp<int64_t>(frame, 0, frameLength());
    // With a first offset of -10, frame 3 needs bytes from -7 on: seven absent entries, then the
    // source from byte 0. Frame 1000 starts reading at byte 990, so it matches continuous
    // decoding.
    historyStart_ = nextFrame_ + filter_->firstOffset();
    const auto before = static_cast<std::size_t>(std::max<int64_t>(0, -historyStart_));
    for (auto& channel : history_)
        channel.assign(before, DSDDecimationFilter::absentByte);
    sourcePosition_ = std::max<int64_t>(0, historyStart_);
    source_->seekToByte(sourcePosition_);
}

void DSDToPCMDecoder::decode(AudioBuffer& buffer, int64_t frames) {
    requireOpen();
    if (!(buffer.format() == processingFormat()))
        throw Error("buffer format does not match the decoder");
    // Frames before the cut are delivered first; only a request starting at the cut throws.
    if (frames > 0 && buffer.capacity() > 0 && nextFrame_ >= source_->byteLength() &&
        nextFrame_ < frameLength())
        throw TruncatedStreamError("DSD", source_->byteLength(), frameLength());
    const int64_t count = std::min({frames, buffer.capacity(), source_->byteLength() - nextFrame_});
    if (count <= 0) {
        buffer.setFrameLength(0);
        return;
    }
    const int channels = source_->channelCount();
    // All channels hold equally many bytes, so the first one speaks for all.
    const int64_t historyEnd = historyStart_ + static_cast<int64_t>(history_[0].size());
    // With a last offset of 9, frames 0 to 99 need the bytes before 109.
    const int64_t neededEnd = nextFrame_ + count + filter_->lastOffset(); // exclusive
    if (neededEnd > historyEnd) {
        const int64_t wanted = neededEnd - historyEnd;
        // If the stream has only 105 bytes, 105 are read and the other 4 become absent entries.
        const int64_t fromSource = std::clamp<int64_t>(source_->byteLength() - sourcePosition_, 0, wanted);
        std::vector<std::vector<uint8_t>> bytes(static_cast<std::size_t>(channels),
                                                std::vector<uint8_t>(static_cast<std::size_t>(fromSource)));
        std::vector<uint8_t*> pointers;
        for (auto& channel : bytes)
            pointers.push_back(channel.data());
        const int64_t got = fromSource > 0 ? source_->read(pointers.data(), fromSource) : 0;
        if (got != fromSource)
            throw Error("DSD data ended early");
        sourcePosition_ += got;
        for (int c = 0; c < channels; ++c) {
            auto& channel = history_[static_cast<std::size_t>(c)];
            channel.insert(channel.end(), bytes[static_cast<std::size_t>(c)].begin(),
                           bytes[static_cast<std::size_t>(c)].end());
            channel.resize(channel.size() + static_cast<std::size_t>(wanted - got),
                           DSDDecimationFilter::absentByte);
        }
    }
    for (int c = 0; c < channels; ++c) {
        auto& channel = history_[static_cast<std::size_t>(c)];
        float* output = buffer.floatPlane(c);
        // historyStart_ and nextFrame_ move together, so this offset comes to 0.
        const uint16_t* window = channel.data() + (nextFrame_ + filter_->firstOffset() - historyStart_);
        for (int64_t k = 0; k < count; ++k)
            output[k] = filter_->output(window + k);
        // Keep only what the next output needs.
        channel.erase(channel.begin(), channel.begin() + count);
    }
    // Each history now keeps lastOffset() - firstOffset() entries, the overlap with the next
    // frame's window.
    historyStart_ += count;
    nextFrame_ += count;
    buffer.setFrameLength(count);
}

} // namespace ulvic
