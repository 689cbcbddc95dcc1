#include "UlvicAudio/DSFDecoder.h"

#include "UlvicAudio/UlvicError.h"

#include <algorithm>

namespace ulvic {

namespace {

constexpr int64_t maximumBlockSize = 1 << 20;
constexpr int maximumChannels = 6;
// One byte of each channel a second; which higher rates are plausible is for the caller to judge.
constexpr int64_t minimumSampleRate = 8;

} // namespace

int64_t blockInterleavedBytesPerChannel(int64_t dataSize, int64_t blockSize, int channelCount) {
    const int64_t groupSize = blockSize * channelCount;
    const int64_t groups = dataSize / groupSize;
    const int64_t rest = dataSize % groupSize;
    // In a cut-off last group every channel keeps only what the last channel still has.
    const int64_t partial = std::clamp<int64_t>(rest - (channelCount - 1) * blockSize, 0, blockSize);
    return groups * blockSize + partial;
}

DSDLayout DSFDecoder::parseHeader(InputFile& file) {
    if (file.readIdentifier() != "DSD ")
        throw Error("not a DSF file");
    const auto headerSize = file.readLittleEndian64();
    if (headerSize < 28 || headerSize > static_cast<uint64_t>(file.size()))
        throw Error("bad DSF header size");
    file.seek(static_cast<int64_t>(headerSize));

    if (file.readIdentifier() != "fmt ")
        throw Error("DSF format chunk missing");
    const auto formatSize = file.readLittleEndian64();
    if (formatSize < 52 || formatSize > static_cast<uint64_t>(file.size() - file.position() + 12))
        throw Error("bad DSF format chunk size");
    const auto formatEnd = file.position() - 12 + static_cast<int64_t>(formatSize);
    const auto version = file.readLittleEndian32();
    const auto formatID = file.readLittleEndian32();
    file.readLittleEndian32(); // channel type
    const auto channelCount = file.readLittleEndian32();
    const auto sampleRate = file.readLittleEndian32();
    const auto bitsPerSample = file.readLittleEndian32();
    const auto sampleCount = file.readLittleEndian64();
    const auto blockSize = file.readLittleEndian32();
    if (version != 1 || formatID != 0)
        throw Error("unsupported DSF format (version " + std::to_string(version) + ", id " +
                    std::to_string(formatID) + ")");
    if (channelCount < 1 || channelCount > maximumChannels)
        throw Error("unsupported DSF channel count " + std::to_string(channelCount));
    if (sampleRate < minimumSampleRate)
        throw ImpossibleHeaderError("DSF sample rate " + std::to_string(sampleRate), sampleRate);
    if (bitsPerSample != 1 && bitsPerSample != 8)
        throw Error("unsupported DSF bits per sample " + std::to_string(bitsPerSample));
    if (blockSize < 1 || blockSize > maximumBlockSize)
        throw Error("unsupported DSF block size " + std::to_string(blockSize));
    file.seek(formatEnd);

    if (file.readIdentifier() != "data")
        throw Error("DSF data chunk missing");
    const auto dataChunkSize = file.readLittleEndian64();
    if (dataChunkSize < 12)
        throw Error("bad DSF data chunk size");
    DSDLayout layout;
    layout.sampleRate = sampleRate;
    layout.channelCount = static_cast<int>(channelCount);
    layout.blockSize = blockSize;
    layout.leastSignificantBitFirst = bitsPerSample == 1;
    layout.dataOffset = file.position();
    // A chunk that claims more than the file holds is read only as far as the file goes.
    layout.dataSize = static_cast<int64_t>(
        std::min<uint64_t>(dataChunkSize - 12, static_cast<uint64_t>(file.size() - layout.dataOffset)));
    const auto present =
        blockInterleavedBytesPerChannel(layout.dataSize, layout.blockSize, layout.channelCount);
    const auto declared = static_cast<int64_t>(
        std::min<uint64_t>(sampleCount / 8 + (sampleCount % 8 != 0), static_cast<uint64_t>(INT64_MAX)));
    if (declared < 1)
        throw ImpossibleHeaderError("DSF file declares no samples");
    // The data chunk's own size, not what the file holds, bounds the count: a file cut short keeps both. One
    // block to spare lets a writer leave the last blocks unpadded.
    const auto room = blockInterleavedBytesPerChannel(
        static_cast<int64_t>(std::min<uint64_t>(dataChunkSize - 12, static_cast<uint64_t>(INT64_MAX / 2))),
        layout.blockSize, layout.channelCount);
    if (declared - room > layout.blockSize)
        throw ImpossibleHeaderError("DSF declares " + std::to_string(sampleCount) +
                                    " samples per channel, more than its data chunk holds (" +
                                    std::to_string(room) + " bytes per channel)");
    // A file cut short is read as far as it goes; the declared count tells how much is missing.
    if (present < 1)
        throw TruncatedStreamError("DSF", 0, declared, static_cast<double>(sampleRate) / 8);
    layout.bytesPerChannel = std::min(present, declared);
    layout.declaredBytesPerChannel = declared;
    return layout;
}

} // namespace ulvic
