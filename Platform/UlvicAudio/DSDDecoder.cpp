/*
 * Reads DSD bytes for a container subclass and splits them by channel. open() takes the layout
 * from parseHeader and checks it; after that, reading depends on layout_ and on position_, which
 * counts bytes per channel. read() limits the count, undoes the interleaving, then reverses bits
 * where needed. Seeking and reading throw until open() has succeeded, while the layout stays
 * readable after close().
 */
#include "UlvicAudio/DSDDecoder.h"

#include "UlvicAudio/UlvicError.h"

#include <algorithm>
#include <array>
#include <vector>

namespace ulvic {

namespace {

// Mirrors the bits of every byte value, so 0x06 becomes 0x60.
constexpr std::array<uint8_t, 256> makeBitReversal() {
    std::array<uint8_t, 256> table{};
    for (int value = 0; value < 256; ++value) {
        int reversed = 0;
        for (int bit = 0; bit < 8; ++bit)
            if (value & (1 << bit))
                reversed |= 0x80 >> bit;
        table[static_cast<std::size_t>(value)] = static_cast<uint8_t>(reversed);
    }
    return table;
}

constexpr auto bitReversal = makeBitReversal();

} // namespace

void DSDDecoder::open() {
    // Opening twice keeps the current position.
    if (file_)
        return;
    InputFile file(path_);
    const auto layout = parseHeader(file);
    if (layout.channelCount < 1 || layout.sampleRate < 8 || layout.blockSize < 1 ||
        layout.bytesPerChannel < 0 || layout.dataOffset < 0 || layout.dataSize < 0 ||
        layout.dataOffset + layout.dataSize > file.size())
        throw Error("inconsistent DSD layout");
    // Members change only after the checks, so a failed open leaves the decoder closed.
    layout_ = layout;
    position_ = 0;
    file_.emplace(std::move(file));
}

void DSDDecoder::close() {
    file_.reset();
    position_ = 0;
}

void DSDDecoder::seekToByte(int64_t byteIndex) {
    if (!file_)
        throw Error("decoder is not open");
    position_ = std::clamp<int64_t>(byteIndex, 0, layout_.bytesPerChannel);
}

int64_t DSDDecoder::read(uint8_t* const* channels, int64_t count) {
    if (!file_)
        throw Error("decoder is not open");
    // At the end of the stream the count becomes 0, and negative requests also stop here, before
    // any buffer is sized.
    count = std::min(count, layout_.bytesPerChannel - position_);
    if (count <= 0)
        return 0;
    if (layout_.blockSize == 1)
        readByteInterleaved(channels, count);
    else
        readBlockInterleaved(channels, count);
    if (layout_.leastSignificantBitFirst)
        for (int c = 0; c < layout_.channelCount; ++c)
            for (int64_t i = 0; i < count; ++i)
                channels[c][i] = bitReversal[channels[c][i]];
    // Moved last, so a read that throws can be repeated from the same byte.
    position_ += count;
    return count;
}

void DSDDecoder::readByteInterleaved(uint8_t* const* channels, int64_t count) {
    const int64_t channelCount = layout_.channelCount;
    std::vector<uint8_t> frames(static_cast<std::size_t>(count * channelCount));
    file_->seek(layout_.dataOffset + position_ * channelCount);
    file_->readExactly(frames.data(), count * channelCount);
    for (int64_t i = 0; i < count; ++i)
        for (int64_t c = 0; c < channelCount; ++c)
            channels[c][i] = frames[static_cast<std::size_t>(i * channelCount + c)];
}

// Reads each channel on its own, straight into its destination, in runs that stop at block edges.
void DSDDecoder::readBlockInterleaved(uint8_t* const* channels, int64_t count) {
    const int64_t block = layout_.blockSize;
    const int64_t groupSize = block * layout_.channelCount;
    for (int c = 0; c < layout_.channelCount; ++c) {
        int64_t done = 0;
        while (done < count) {
            const int64_t index = position_ + done;
            const int64_t inBlock = index % block;
            const int64_t run = std::min(block - inBlock, count - done);
            // With 4096-byte blocks in stereo, byte 5000 of channel 1 lies at 8192 + 4096 + 904 =
            // 13192 from the data start.
            file_->seek(layout_.dataOffset + (index / block) * groupSize + c * block + inBlock);
            file_->readExactly(channels[c] + done, run);
            done += run;
        }
    }
}

} // namespace ulvic
