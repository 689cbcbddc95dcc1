/*
 * Walks the chunks of a DSDIFF file front to back and builds the layout of its byte-interleaved
 * sound data. parseHeader loops with readChunkHeader and nextChunk, which limit sizes to the
 * enclosing region, and goes one level down into the property chunk. The walk stops at the sound
 * chunk, so properties must come before it. Most values are judged only after the loop, when it is
 * clear what was found.
 */
#include "UlvicAudio/DSDIFFDecoder.h"

#include "UlvicAudio/UlvicError.h"

#include <algorithm>

namespace ulvic {

namespace {

constexpr int maximumChannels = 64;
// One byte of each channel a second; which higher rates are plausible is for the caller to judge.
constexpr int64_t minimumSampleRate = 8;

// size is for moving through the file, declaredSize for telling how much is missing.
struct ChunkHeader {
    std::string id;
    int64_t dataOffset = 0;
    int64_t size = 0;         // as declared, but never beyond `end` of the enclosing region
    int64_t declaredSize = 0; // as declared, at most INT64_MAX
    bool truncated = false;
};

// Reads a chunk header inside [position, end); the declared size is limited to what the region holds.
ChunkHeader readChunkHeader(InputFile& file, int64_t end) {
    // The id and the 64-bit size take 12 bytes. Having them all keeps room from going negative,
    // which would be huge as unsigned.
    if (end - file.position() < 12)
        throw Error("DSDIFF chunk header cut off");
    ChunkHeader chunk;
    chunk.id = file.readIdentifier();
    const auto declared = file.readBigEndian64();
    chunk.dataOffset = file.position();
    const auto room = static_cast<uint64_t>(end - chunk.dataOffset);
    // Compared as unsigned, since a declared size above INT64_MAX would turn negative if cast
    // first.
    chunk.truncated = declared > room;
    chunk.size = static_cast<int64_t>(std::min(declared, room));
    chunk.declaredSize = static_cast<int64_t>(std::min<uint64_t>(declared, INT64_MAX));
    return chunk;
}

// The offset after a chunk, with the pad byte of an odd size.
int64_t nextChunk(const ChunkHeader& chunk, int64_t end) {
    // A chunk at 100 with size 5 is followed by one at 106. The limit covers a last chunk without
    // its pad byte.
    return std::min(end, chunk.dataOffset + chunk.size + (chunk.size & 1));
}

} // namespace

DSDLayout DSDIFFDecoder::parseHeader(InputFile& file) {
    if (file.readIdentifier() != "FRM8")
        throw Error("not a DSDIFF file");
    const auto formSize = file.readBigEndian64();
    if (file.readIdentifier() != "DSD ")
        throw Error("not a DSDIFF DSD form");
    // The form size leaves out its own 12-byte header. In a 1000-byte file a declared 5000 is cut
    // to 988, so the end is 1000.
    const int64_t formEnd =
        static_cast<int64_t>(std::min<uint64_t>(formSize, static_cast<uint64_t>(file.size() - 12))) + 12;

    int64_t sampleRate = 0;
    int channelCount = 0;
    bool compressed = false;
    bool sawProperties = false;
    DSDLayout layout;
    int64_t declaredSoundSize = 0;
    bool sawSound = false;

    while (!sawSound && formEnd - file.position() >= 12) {
        const auto chunk = readChunkHeader(file, formEnd);
        const auto chunkEnd = chunk.dataOffset + chunk.size;
        if (chunk.id == "PROP") {
            // Reading the type leaves the position at the first property.
            if (chunk.truncated || chunk.size < 4 || file.readIdentifier() != "SND ")
                throw Error("bad DSDIFF property chunk");
            sawProperties = true;
            while (chunkEnd - file.position() >= 12) {
                const auto property = readChunkHeader(file, chunkEnd);
                if (property.truncated)
                    throw Error("DSDIFF property " + property.id + " runs past its chunk");
                // The size tests keep each read inside its property. A rate or channel count that
                // is too short stays 0 and is refused after the loop.
                if (property.id == "FS  " && property.size >= 4) {
                    sampleRate = file.readBigEndian32();
                } else if (property.id == "CHNL" && property.size >= 2) {
                    channelCount = file.readBigEndian16();
                } else if (property.id == "CMPR" && property.size >= 4) {
                    compressed = file.readIdentifier() != "DSD ";
                }
                // Seeks from the header, not from what was read, so unread bytes of a property are
                // skipped.
                file.seek(nextChunk(property, chunkEnd));
            }
        } else if (chunk.id == "DSD ") {
            // Sound data cut short is read as far as it goes; the declared size tells how much is missing.
            layout.dataOffset = chunk.dataOffset;
            layout.dataSize = chunk.size;
            declaredSoundSize = chunk.declaredSize;
            sawSound = true;
        } else if (chunk.id == "DST ") {
            throw Error("DST-compressed DSDIFF is not supported");
        } else if (chunk.truncated) {
            throw Error("DSDIFF chunk " + chunk.id + " runs past the file");
        }
        // No seek is needed after the sound chunk, because the base class seeks before each read.
        if (!sawSound)
            file.seek(nextChunk(chunk, formEnd));
    }

    if (!sawProperties)
        throw Error("DSDIFF property chunk missing");
    if (compressed)
        throw Error("compressed DSDIFF is not supported");
    if (!sawSound)
        throw Error("DSDIFF sound data missing");
    if (sampleRate < minimumSampleRate)
        throw ImpossibleHeaderError("DSDIFF sample rate " + std::to_string(sampleRate),
                                    static_cast<double>(sampleRate));
    if (channelCount < 1 || channelCount > maximumChannels)
        throw Error("unsupported DSDIFF channel count " + std::to_string(channelCount));
    layout.sampleRate = sampleRate;
    layout.channelCount = channelCount;
    layout.blockSize = 1;
    // Division drops an incomplete last frame: 1001 bytes in stereo give 500 per channel.
    layout.bytesPerChannel = layout.dataSize / channelCount;
    layout.declaredBytesPerChannel = declaredSoundSize / channelCount;
    // Tested before the next case to tell a cut-off file from one that declares no samples.
    if (layout.bytesPerChannel < 1 && layout.declaredBytesPerChannel >= 1)
        throw TruncatedStreamError("DSDIFF", 0, layout.declaredBytesPerChannel,
                                   static_cast<double>(sampleRate) / 8);
    if (layout.bytesPerChannel < 1)
        throw ImpossibleHeaderError("DSDIFF file declares no samples");
    return layout;
}

} // namespace ulvic
