/*
 * Counts the samples of an MPEG stream by hopping from frame header to frame header, without
 * decoding audio. The path overload opens the file and passes its size on; the stream overload
 * skips leading tags, then lets the header parser supply each frame's length and sample count.
 * Since each length comes from that frame's own header, streams with a varying bit rate are
 * counted too.
 */
#include "TonaroDecoding/SndfileDecoderMPEGScan.h"

#include <array>
#include <fstream>
#include <system_error>

namespace tonaro {

namespace {

struct FrameHeader {
    int64_t byteCount = 0;
    int64_t sampleCount = 0;
};

// Works out a frame's length and sample count from its 4 header bytes. FF FB 90 00 is MPEG-1 layer
// III at 128 kbps and 44100 Hz: 144 * 128000 / 44100 = 417 bytes, rounded down, and 1152 samples.
std::optional<FrameHeader> parseFrameHeader(const std::array<unsigned char, 4>& bytes) {
    if (bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int version = (bytes[1] >> 3) & 3;   // 0: MPEG-2.5, 1: reserved, 2: MPEG-2, 3: MPEG-1
    const int layerBits = (bytes[1] >> 1) & 3; // 3: layer I, 2: layer II, 1: layer III
    const int bitrateIndex = bytes[2] >> 4;
    const int sampleRateIndex = (bytes[2] >> 2) & 3;
    const int padding = (bytes[2] >> 1) & 1;
    // Besides rejecting reserved values, this keeps the table lookups in range: bit rate index 15
    // and sample rate index 3 lie past the ends of their arrays. Index 0 is the free bit rate,
    // which gives no frame length.
    if (version == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || sampleRateIndex == 3)
        return std::nullopt;
    const int layer = 4 - layerBits;
    const bool isMPEG1 = version == 3;

    static constexpr int bitratesKbps[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG-1 layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // MPEG-1 layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // MPEG-1 layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // MPEG-2/2.5 layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // MPEG-2/2.5 layers II, III
    };
    static constexpr int sampleRates[3] = {44100, 48000, 32000};
    const int table = isMPEG1 ? layer - 1 : (layer == 1 ? 3 : 4);
    const int64_t bitrate = int64_t{bitratesKbps[table][bitrateIndex]} * 1000;
    // MPEG-2 halves the MPEG-1 rates and MPEG-2.5 quarters them: 44100 becomes 22050 or 11025.
    const int sampleRate = sampleRates[sampleRateIndex] >> (isMPEG1 ? 0 : (version == 2 ? 1 : 2));

    FrameHeader header;
    if (layer == 1) {
        header.sampleCount = 384;
        header.byteCount = (12 * bitrate / sampleRate + padding) * 4;
    } else if (layer == 2 || isMPEG1) {
        // The factor is the sample count over 8 bits: 1152 / 8 = 144 here and 576 / 8 = 72 below.
        // Layer II keeps 1152 samples in the lower-rate versions; layer III drops to 576.
        header.sampleCount = 1152;
        header.byteCount = 144 * bitrate / sampleRate + padding;
    } else {
        header.sampleCount = 576;
        header.byteCount = 72 * bitrate / sampleRate + padding;
    }
    if (header.byteCount < 4)
        return std::nullopt;
    return header;
}

bool readAt(std::istream& input, int64_t streamSize, int64_t offset, unsigned char* destination,
            int64_t count) {
    // In a stream shorter than `count` the difference is negative, so any offset is refused.
    if (offset < 0 || offset > streamSize - count)
        return false;
    input.clear();
    input.seekg(offset);
    input.read(reinterpret_cast<char*>(destination), count);
    return input.gcount() == count;
}

int64_t afterID3v2Tags(std::istream& input, int64_t streamSize) {
    int64_t offset = 0;
    std::array<unsigned char, 10> tag{};
    for (int count = 0; count < 16 && readAt(input, streamSize, offset, tag.data(), 10); ++count) {
        if (tag[0] != 'I' || tag[1] != 'D' || tag[2] != '3')
            break;
        int64_t size = 0;
        for (int i = 6; i < 10; ++i) {
            // A set top bit means this is not a valid tag size, so the walk starts at the tag's
            // own offset and will find no frame there.
            if (tag[i] & 0x80)
                return offset;
            size = (size << 7) | tag[i];
        }
        offset += 10 + size + ((tag[5] & 0x10) ? 10 : 0);
    }
    return offset;
}

} // namespace

std::optional<int64_t> mpegStreamSampleCount(std::istream& input, int64_t streamSize) {
    int64_t offset = afterID3v2Tags(input, streamSize);
    int64_t samples = 0;
    bool foundFrame = false;
    std::array<unsigned char, 4> bytes{};
    // A frame is at least 4 bytes long, so the walk ends within streamSize / 4 steps.
    while (readAt(input, streamSize, offset, bytes.data(), 4)) {
        const auto header = parseFrameHeader(bytes);
        // A final frame cut off by the end of the stream is not counted. A trailing "TAG" block
        // ends the walk as well, because it lacks the sync bits.
        if (!header || header->byteCount > streamSize - offset)
            break;
        foundFrame = true;
        samples += header->sampleCount;
        offset += header->byteCount;
    }
    return foundFrame ? std::optional<int64_t>(samples) : std::nullopt;
}

std::optional<int64_t> mpegStreamSampleCount(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error)
        return std::nullopt;
    std::ifstream input(path, std::ios::binary);
    if (!input)
        return std::nullopt;
    return mpegStreamSampleCount(input, static_cast<int64_t>(size));
}

} // namespace tonaro
