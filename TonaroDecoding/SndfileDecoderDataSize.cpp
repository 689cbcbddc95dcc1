/*
 * Finds how many bytes of a file are encoded audio from its headers alone, without decoding. The
 * public functions end in one dispatcher, which picks a layout from the leading tags and hands a
 * bounds-checked reader to the code for that layout. The `asDeclared` flag travels down the same
 * path and decides whether a chunk's claimed size is cut to the stream or returned as written. The
 * chunk walkers step from header to header until they meet the audio, and give no value when a
 * header cannot be read.
 */
#include "TonaroDecoding/SndfileDecoderDataSize.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <string_view>
#include <system_error>

namespace tonaro {

namespace {

// Enough for any real file; stops a crafted one from walking millions of empty chunks.
constexpr int maximumChunkCount = 100000;

// Reads by absolute offset within a fixed size. It keeps a reference, so the stream must outlive
// it.
class ByteReader {
  public:
    ByteReader(std::istream& input, int64_t size) : input_(input), size_(size) {}

    int64_t size() const { return size_; }

    // Reads `count` bytes at `offset`; false when they do not all lie inside the stream.
    bool read(int64_t offset, void* destination, int64_t count) {
        // Comparing with `size_ - offset` instead of adding keeps large values from overflowing.
        // In a 100-byte stream, 10 bytes at offset 95 are refused because 10 > 5.
        if (offset < 0 || count < 0 || offset > size_ || count > size_ - offset)
            return false;
        // An earlier short read leaves failure bits on the stream, and seekg would then fail.
        input_.clear();
        input_.seekg(offset);
        input_.read(static_cast<char*>(destination), count);
        return input_.gcount() == count;
    }

    bool hasTag(int64_t offset, std::string_view tag) {
        std::array<char, 8> bytes{};
        if (tag.size() > bytes.size() || !read(offset, bytes.data(), static_cast<int64_t>(tag.size())))
            return false;
        return std::memcmp(bytes.data(), tag.data(), tag.size()) == 0;
    }

    // `byteCount` must not exceed 8, the size of the buffer. The loop takes the most significant
    // byte first, so little-endian input is walked from its last byte: 24 08 00 00 gives 0x824, or
    // 2084.
    std::optional<uint64_t> unsignedAt(int64_t offset, int byteCount, bool bigEndian) {
        std::array<unsigned char, 8> bytes{};
        if (!read(offset, bytes.data(), byteCount))
            return std::nullopt;
        uint64_t value = 0;
        for (int i = 0; i < byteCount; ++i) {
            const unsigned char byte = bigEndian ? bytes[i] : bytes[byteCount - 1 - i];
            value = (value << 8) | byte;
        }
        return value;
    }

  private:
    std::istream& input_;
    int64_t size_;
};

std::optional<int64_t> positive(int64_t value) {
    return value > 0 ? std::optional<int64_t>(value) : std::nullopt;
}

// Data of `claimed` bytes starting at `start`, cut to what the stream holds; with `asDeclared`, the claim
// itself (absent when it is open-ended).
std::optional<int64_t> clampedToStream(ByteReader& reader, int64_t start, uint64_t claimed, bool asDeclared) {
    // UINT64_MAX is how the callers mark an open-ended size, so it is absent here, while the
    // branch below turns it into everything up to the end. With 1000 bytes left and a claim of
    // 5000, this branch gives 5000 and the other 1000. A claim of 0 is absent in both.
    if (asDeclared)
        return claimed < static_cast<uint64_t>(INT64_MAX) ? positive(static_cast<int64_t>(claimed))
                                                          : std::nullopt;
    if (start > reader.size())
        return std::nullopt;
    const auto available = static_cast<uint64_t>(reader.size() - start);
    return positive(static_cast<int64_t>(std::min(claimed, available)));
}

std::optional<int64_t> riffDataSize(ByteReader& reader, bool asDeclared) {
    // Set only when a "ds64" chunk comes before "data", since the walk returns at "data".
    std::optional<uint64_t> ds64DataSize;
    // The first chunk follows the 4-byte tag, the 4-byte size and "WAVE".
    int64_t offset = 12;
    for (int chunk = 0; chunk < maximumChunkCount && offset <= reader.size() - 8; ++chunk) {
        const auto size = reader.unsignedAt(offset + 4, 4, false);
        if (!size)
            return std::nullopt;
        // The 64-bit data size sits 8 bytes into the chunk body, after the 64-bit RIFF size, so
        // the body needs at least 16 bytes.
        if (reader.hasTag(offset, "ds64") && *size >= 16)
            ds64DataSize = reader.unsignedAt(offset + 16, 8, false);
        if (reader.hasTag(offset, "data")) {
            // A 32-bit size of all ones defers to "ds64", or runs to the end of the stream without
            // one. Zero without "ds64" is also taken as open-ended; zero with it stays zero and
            // yields no value.
            uint64_t claimed = *size;
            if (*size == 0xFFFFFFFFu)
                claimed = ds64DataSize.value_or(UINT64_MAX); // RF64, or a stream written without a final size
            else if (*size == 0 && !ds64DataSize)
                claimed = UINT64_MAX;
            return clampedToStream(reader, offset + 8, claimed, asDeclared);
        }
        // Chunks start on even offsets, so an odd size is followed by a pad byte: size 5 at offset
        // 12 leads to 12 + 8 + 5 + 1 = 26.
        offset += 8 + static_cast<int64_t>(*size) + static_cast<int64_t>(*size & 1);
    }
    return std::nullopt;
}

std::optional<int64_t> aiffDataSize(ByteReader& reader, bool asDeclared) {
    int64_t offset = 12;
    for (int chunk = 0; chunk < maximumChunkCount && offset <= reader.size() - 8; ++chunk) {
        const auto size = reader.unsignedAt(offset + 4, 4, true);
        if (!size)
            return std::nullopt;
        if (reader.hasTag(offset, "SSND")) {
            // The chunk opens with an offset and a block size; the samples start `offset` bytes after them.
            const auto dataOffset = reader.unsignedAt(offset + 8, 4, true);
            // Guards the unsigned subtraction below, which would otherwise wrap to a huge size. A
            // chunk of 1008 bytes with offset 0 holds 1000 bytes of samples.
            if (!dataOffset || *size < 8 + *dataOffset)
                return std::nullopt;
            return clampedToStream(reader, offset + 16 + static_cast<int64_t>(*dataOffset),
                                   *size - 8 - *dataOffset, asDeclared);
        }
        offset += 8 + static_cast<int64_t>(*size) + static_cast<int64_t>(*size & 1);
    }
    return std::nullopt;
}

std::optional<int64_t> cafDataSize(ByteReader& reader, bool asDeclared) {
    // The file header is 8 bytes, and each chunk header is 12: a 4-byte type and a signed 64-bit
    // size.
    int64_t offset = 8;
    for (int chunk = 0; chunk < maximumChunkCount && offset <= reader.size() - 12; ++chunk) {
        const auto size = reader.unsignedAt(offset + 4, 8, true);
        if (!size)
            return std::nullopt;
        const auto signedSize = static_cast<int64_t>(*size);
        if (reader.hasTag(offset, "data")) {
            // The chunk opens with a 4-byte edit count; a size of -1 means "up to the end of the file".
            const uint64_t claimed = signedSize == -1 ? UINT64_MAX : (*size >= 4 ? *size - 4 : 0);
            return clampedToStream(reader, offset + 16, claimed, asDeclared);
        }
        // Tested after "data", the one chunk where -1 is accepted. The upper bound also keeps the
        // addition below from overflowing. No pad byte is added here.
        if (signedSize < 0 || signedSize > reader.size())
            return std::nullopt;
        offset += 12 + signedSize;
    }
    return std::nullopt;
}

// The offset after any ID3v2 tags at `offset`.
int64_t skipID3v2Tags(ByteReader& reader, int64_t offset) {
    for (int tag = 0; tag < 16 && reader.hasTag(offset, "ID3"); ++tag) {
        std::array<unsigned char, 10> header{};
        if (!reader.read(offset, header.data(), 10))
            break;
        // Each of the four size bytes carries 7 bits, so 00 00 02 01 is 2 * 128 + 1 = 257, and the
        // tag ends 267 bytes after its start, or 277 with a footer.
        int64_t size = 0;
        for (int i = 6; i < 10; ++i) {
            if (header[i] & 0x80)
                return offset; // not a sync-safe size: not a tag after all
            size = (size << 7) | header[i];
        }
        const bool hasFooter = (header[5] & 0x10) != 0;
        offset += 10 + size + (hasFooter ? 10 : 0);
    }
    return offset;
}

// An ID3v1 tag is the last 128 bytes of a file and begins with "TAG".
int64_t id3v1TagSize(ByteReader& reader) {
    return reader.size() >= 128 && reader.hasTag(reader.size() - 128, "TAG") ? 128 : 0;
}

std::optional<int64_t> flacDataSize(ByteReader& reader, int64_t start) {
    int64_t offset = start + 4;
    for (int block = 0; block < maximumChunkCount; ++block) {
        const auto header = reader.unsignedAt(offset, 4, true);
        if (!header)
            return std::nullopt;
        // The low 24 bits give the block's length and the top bit marks the last block. A header
        // of 0x80000022 is a last block of 34 bytes, so with `start` at 0 the audio begins at 42.
        offset += 4 + static_cast<int64_t>(*header & 0xFFFFFF);
        if (*header & 0x80000000u)
            return positive(reader.size() - id3v1TagSize(reader) - offset);
    }
    return std::nullopt;
}

// Tests for eleven set bits, which both MPEG audio and ADTS frames begin with.
bool isFrameSync(ByteReader& reader, int64_t offset) {
    std::array<unsigned char, 2> bytes{};
    return reader.read(offset, bytes.data(), 2) && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0;
}

std::optional<int64_t> dataByteCount(std::istream& input, int64_t streamSize, bool asDeclared) {
    ByteReader reader(input, streamSize);
    if ((reader.hasTag(0, "RIFF") || reader.hasTag(0, "RF64") || reader.hasTag(0, "BW64")) &&
        reader.hasTag(8, "WAVE"))
        return riffDataSize(reader, asDeclared);
    if (reader.hasTag(0, "FORM") && (reader.hasTag(8, "AIFF") || reader.hasTag(8, "AIFC")))
        return aiffDataSize(reader, asDeclared);
    if (reader.hasTag(0, "caff"))
        return cafDataSize(reader, asDeclared);
    // The layouts below state no total size for their audio, so there is no claim to return.
    if (asDeclared)
        return std::nullopt;
    const int64_t start = skipID3v2Tags(reader, 0);
    if (reader.hasTag(start, "fLaC"))
        return flacDataSize(reader, start);
    if (isFrameSync(reader, start))
        return positive(reader.size() - id3v1TagSize(reader) - start);
    return std::nullopt;
}

std::optional<int64_t> dataByteCount(const std::filesystem::path& path, bool asDeclared) {
    std::error_code error;
    // The error_code overload reports a missing or unreadable file as an absent value instead of
    // throwing.
    const auto size = std::filesystem::file_size(path, error);
    if (error)
        return std::nullopt;
    std::ifstream input(path, std::ios::binary);
    if (!input)
        return std::nullopt;
    return dataByteCount(input, static_cast<int64_t>(size), asDeclared);
}

} // namespace

std::optional<int64_t> audioDataByteCount(std::istream& input, int64_t streamSize) {
    return dataByteCount(input, streamSize, false);
}

std::optional<int64_t> audioDataByteCount(const std::filesystem::path& path) {
    return dataByteCount(path, false);
}

std::optional<int64_t> declaredAudioDataByteCount(std::istream& input, int64_t streamSize) {
    return dataByteCount(input, streamSize, true);
}

std::optional<int64_t> declaredAudioDataByteCount(const std::filesystem::path& path) {
    return dataByteCount(path, true);
}

} // namespace tonaro
