/*
 * Feeds hand-built inputs to three pieces of decoding code and compares the results with fixed
 * expectations. The first group turns libsndfile format integers into Format values and checks
 * identifier, flags, name, depth and losslessness. The second assembles small audio files in
 * memory from chunk, tag and block builders and asks audioDataByteCount for the size of the audio
 * part. The third strings MPEG frames together and asks mpegStreamSampleCount for the number of
 * samples. In the last two groups the reader gets a stream together with its total length, and an
 * empty optional stands for "cannot be determined".
 */
#include "TonaroDecoding/SndfileDecoderDataSize.h"
#include "TonaroDecoding/SndfileDecoderMPEGScan.h"
#include "TonaroDecoding/SndfileFormat.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <optional>
#include <sstream>
#include <string>

namespace tonaro {
namespace {

using Format = SndfileFormat;

// One row of the mapping table. The label becomes part of the test name, so it has to be unique
// and use only letters, digits and underscores, as GoogleTest requires.
struct FormatCase {
    const char* label;
    // Container and subtype combined with a bitwise OR, plus an endianness flag in one row.
    int sndfileFormat;
    uint32_t formatID;
    // Expected flags with the packed bit left out. PCM rows hold signed or float flags, while FLAC
    // and ALAC rows hold a small depth code: 1 for 16 bits, 2 for 20, 3 for 24 and 4 for 32.
    uint32_t formatFlags;
    const char* codecName;
    // Empty when the format has no depth to report, which covers the lossy codecs and also 8-bit
    // FLAC, whose depth code is 0 although it stays lossless.
    std::optional<int64_t> bitsPerSample;
    bool isLossless;
};

class SndfileFormatMapping : public ::testing::TestWithParam<FormatCase> {};

TEST_P(SndfileFormatMapping, DerivesIdentifierFlagsNameDepthAndLosslessness) {
    const auto& expected = GetParam();
    const auto format = Format::fromSndfileFormat(expected.sndfileFormat);
    EXPECT_EQ(format.formatID, expected.formatID);
    // The packed bit is masked off in every row, so this test neither requires nor rejects it.
    EXPECT_EQ(format.formatFlags & ~(Format::pcmFlagIsPacked), expected.formatFlags);
    EXPECT_EQ(format.codecName(), expected.codecName);
    EXPECT_EQ(format.bitsPerSample(), expected.bitsPerSample);
    EXPECT_EQ(format.isLossless(), expected.isLossless);
}

// Being constexpr, this also makes the build fail if Format::code stops being usable at compile
// time.
constexpr uint32_t lpcm = Format::code("lpcm");
constexpr uint32_t signedInt = Format::pcmFlagIsSignedInteger;
constexpr uint32_t isFloat = Format::pcmFlagIsFloat;

INSTANTIATE_TEST_SUITE_P(
    SndfileFormats, SndfileFormatMapping,
    ::testing::Values(
        FormatCase{"wav_pcm16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, lpcm, signedInt, "PCM", 16, true},
        FormatCase{"aiff_pcm24", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, lpcm, signedInt, "PCM", 24, true},
        FormatCase{"caf_pcm32", SF_FORMAT_CAF | SF_FORMAT_PCM_32, lpcm, signedInt, "PCM", 32, true},
        FormatCase{"wav_u8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, lpcm, 0, "PCM", 8, true},
        FormatCase{"aiff_s8", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, lpcm, signedInt, "PCM", 8, true},
        FormatCase{"wav_float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, lpcm, isFloat, "PCM", 32, true},
        FormatCase{"au_double", SF_FORMAT_AU | SF_FORMAT_DOUBLE, lpcm, isFloat, "PCM", 64, true},
        FormatCase{"big_endian_wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, lpcm, signedInt, "PCM",
                   16, true},
        // FLAC reports its sample depth as a PCM subtype; the depth travels in the flags.
        FormatCase{"flac16", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, Format::code("flac"), 1, "FLAC", 16, true},
        FormatCase{"flac24", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, Format::code("flac"), 3, "FLAC", 24, true},
        FormatCase{"flac8", SF_FORMAT_FLAC | SF_FORMAT_PCM_S8, Format::code("flac"), 0, "FLAC", std::nullopt,
                   true},
        FormatCase{"alac16", SF_FORMAT_CAF | SF_FORMAT_ALAC_16, Format::code("alac"), 1, "ALAC", 16, true},
        FormatCase{"alac20", SF_FORMAT_CAF | SF_FORMAT_ALAC_20, Format::code("alac"), 2, "ALAC", 20, true},
        FormatCase{"alac24", SF_FORMAT_CAF | SF_FORMAT_ALAC_24, Format::code("alac"), 3, "ALAC", 24, true},
        FormatCase{"alac32", SF_FORMAT_CAF | SF_FORMAT_ALAC_32, Format::code("alac"), 4, "ALAC", 32, true},
        FormatCase{"ulaw", SF_FORMAT_AU | SF_FORMAT_ULAW, Format::code("ulaw"), 0, "\u00B5-law", std::nullopt,
                   false},
        FormatCase{"alaw", SF_FORMAT_WAV | SF_FORMAT_ALAW, Format::code("alaw"), 0, "A-law", std::nullopt,
                   false},
        FormatCase{"ima_adpcm", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, Format::code("ima4"), 0, "IMA4",
                   std::nullopt, false},
        FormatCase{"mpeg_layer1", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_I, Format::code(".mp1"), 0, "MP1",
                   std::nullopt, false},
        FormatCase{"mpeg_layer2", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_II, Format::code(".mp2"), 0, "MP2",
                   std::nullopt, false},
        FormatCase{"mpeg_layer3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, Format::code(".mp3"), 0, "MP3",
                   std::nullopt, false},
        FormatCase{"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, Format::code("opus"), 0, "Opus", std::nullopt,
                   false},
        // Subtypes without a display name of their own show their code, trimmed and upper-cased.
        FormatCase{"vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, Format::code("vorb"), 0, "VORB", std::nullopt,
                   false},
        FormatCase{"gsm", SF_FORMAT_WAV | SF_FORMAT_GSM610, Format::code("gsm "), 0, "GSM", std::nullopt,
                   false},
        FormatCase{"ms_adpcm", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, Format::code("msad"), 0, "MSAD",
                   std::nullopt, false},
        FormatCase{"unknown_subtype", SF_FORMAT_WAV | 0x00FE, Format::code("    "), 0, "?", std::nullopt,
                   false}),
    [](const auto& info) { return std::string(info.param.label); });

// Losslessness follows from the codec identifier, whereas the depth needs a recognised flag. The
// two answers must therefore stay independent.
TEST(SndfileFormat, LosslessCodecWithoutDepthFlagHasNoBitsButStaysLossless) {
    const Format alacWithoutFlags{Format::code("alac"), 0, 0};
    EXPECT_EQ(alacWithoutFlags.bitsPerSample(), std::nullopt);
    EXPECT_TRUE(alacWithoutFlags.isLossless());
    // Flag 9 is outside the known depth codes. The result must be empty even though the third
    // value is 24, so that value is no fallback for a compressed format.
    const Format alacWithUnknownFlags{Format::code("alac"), 9, 24};
    EXPECT_EQ(alacWithUnknownFlags.bitsPerSample(), std::nullopt);
}

TEST(SndfileFormat, LinearPCMWithoutBitsPerChannelHasNoDepth) {
    // The extra parentheses are needed because the preprocessor would otherwise split the macro
    // arguments at the commas inside the braces.
    EXPECT_EQ((Format{Format::code("lpcm"), 0, 0}.bitsPerSample()), std::nullopt);
}

TEST(SndfileFormat, NamesIdentifiersThatLibsndfileNeverProduces) {
    const std::pair<const char*, const char*> cases[] = {
        {"aac ", "AAC"},      {"aacl", "AAC-LD"}, {"aace", "AAC-LD"}, {"aach", "HE-AAC"},
        {"aacp", "HE-AACv2"}, {"ac-3", "AC-3"},   {"ec-3", "E-AC-3"}, {"samr", "AMR"},
    };
    for (const auto& [code, name] : cases) {
        // Four characters plus a terminator give the same array type as a literal such as "lpcm",
        // which is the form Format::code receives elsewhere. Each code in the table must therefore
        // have at least four characters.
        const char characters[5] = {code[0], code[1], code[2], code[3], 0};
        EXPECT_EQ(Format::codecName(Format::code(characters)), name) << code;
    }
}

// Packs four bytes with the first one in the top position, so 'l', 'p', 'c', 'm' gives 0x6C70636D.
// The unsigned parameters keep bytes such as 0xC3 from being sign-extended and spoiling the higher
// bits.
uint32_t codeFromBytes(unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
    return (uint32_t{a} << 24) | (uint32_t{b} << 16) | (uint32_t{c} << 8) | uint32_t{d};
}

TEST(SndfileFormat, OtherIdentifiersReadAsTrimmedUpperCasedUTF8) {
    EXPECT_EQ(Format::codecName(codeFromBytes(' ', 'a', 'b', ' ')), "AB");
    // Tabs count as white space too, and a code with nothing left after trimming reads as a
    // question mark.
    EXPECT_EQ(Format::codecName(codeFromBytes('\t', ' ', ' ', ' ')), "?");
    // "é" (two bytes) is upper-cased as a letter, not byte by byte.
    EXPECT_EQ(Format::codecName(codeFromBytes('x', 0xC3, 0xA9, ' ')), "X\u00C9");
    // Bytes that are not UTF-8 become replacement characters.
    EXPECT_EQ(Format::codecName(codeFromBytes(0xFF, 'a', 'b', 'c')), "\uFFFDABC");
    // 0xC3 opens a two-byte sequence, but the code ends there, so the lone lead byte gives one
    // replacement character.
    EXPECT_EQ(Format::codecName(codeFromBytes('a', 'b', 'c', 0xC3)), "ABC\uFFFD");
}

// Byte-level fixture builders for the data-size reader.
std::string littleEndian(uint64_t value, int byteCount) {
    std::string bytes;
    for (int i = 0; i < byteCount; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// Same as littleEndian with the highest byte first: 5000 in three bytes becomes 00 13 88.
std::string bigEndian(uint64_t value, int byteCount) {
    std::string bytes;
    for (int i = byteCount - 1; i >= 0; --i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// The size field holds the unpadded length, while an odd payload is followed by one zero byte. A
// 1001-byte payload thus occupies 8 + 1001 + 1 = 1010 bytes, and a reader that ignores the pad
// byte would look for the next header one byte too early.
std::string riffChunk(const std::string& id, const std::string& payload) {
    std::string chunk = id + littleEndian(payload.size(), 4) + payload;
    if (payload.size() % 2)
        chunk += '\0';
    return chunk;
}

// The RIFF size counts the "WAVE" identifier and the chunks but not the first eight bytes. Cases
// that append raw bytes after calling this leave that size smaller than the real file.
std::string wave(const std::string& chunks) {
    return "RIFF" + littleEndian(4 + chunks.size(), 4) + "WAVE" + chunks;
}

// Pads like riffChunk but writes the size in big-endian order, as AIFF does.
std::string iffChunk(const std::string& id, const std::string& payload) {
    std::string chunk = id + bigEndian(payload.size(), 4) + payload;
    if (payload.size() % 2)
        chunk += '\0';
    return chunk;
}

// The size is passed separately from the payload so that a case can declare -1, a negative number
// or a huge one. Unlike the RIFF and IFF builders, this one adds no pad byte.
std::string cafChunk(const std::string& type, int64_t size, const std::string& payload) {
    return type + bigEndian(static_cast<uint64_t>(size), 8) + payload;
}

// Builds a ten-byte header followed by zeros. The size is stored seven bits per byte with the top
// bit clear, so 4000 = 31 * 128 + 32 becomes 00 00 1F 20. The payload must stay below 2^28 bytes
// to fit.
std::string id3v2Tag(size_t payloadSize) {
    std::string tag = "ID3";
    tag += '\x04';
    tag += '\x00';
    tag += '\x00';
    for (int shift = 21; shift >= 0; shift -= 7)
        tag += static_cast<char>((payloadSize >> shift) & 0x7F);
    return tag + std::string(payloadSize, '\0');
}

// An ID3v1 tag is always 128 bytes long, here three for the marker and 125 of filler.
std::string id3v1Tag() {
    return "TAG" + std::string(125, ' ');
}

// The first header byte carries the last-block marker in its top bit and the type in the other
// seven, so a final block of type 1 starts with 0x81. The length has 24 bits and excludes the four
// header bytes.
std::string flacBlock(bool isLast, int type, size_t length) {
    std::string block;
    block += static_cast<char>((isLast ? 0x80 : 0) | type);
    block += bigEndian(length, 3);
    return block + std::string(length, '\0');
}

// Only the first two bytes look like a frame header; the rest is filler without further sync
// bytes. That is enough for the data-size cases, which expect the count of all bytes between the
// tags. The size must be at least 2.
std::string mpegFrames(size_t size) {
    std::string frames(size, '\x55');
    frames[0] = '\xFF';
    frames[1] = '\xFB';
    return frames;
}

// A complete file image and the byte count expected from it. The image is a std::string because it
// contains zero bytes, which would end a plain C string.
struct DataSizeCase {
    const char* label;
    std::string bytes;
    std::optional<int64_t> expected;
};

class SndfileDataSize : public ::testing::TestWithParam<DataSizeCase> {};

TEST_P(SndfileDataSize, ReadsTheAudioDataSizeFromTheFileStructure) {
    const auto& testCase = GetParam();
    std::istringstream input(testCase.bytes);
    EXPECT_EQ(audioDataByteCount(input, static_cast<int64_t>(testCase.bytes.size())), testCase.expected);
}

// The chunk bodies are filler, so the expected sizes rest on the chunk headers alone and not on
// any format fields inside.
const std::string fmt = riffChunk("fmt ", std::string(16, '\x01'));
const std::string commonChunk = iffChunk("COMM", std::string(18, '\x01'));

// A declared size is capped by what the file holds: 1000000 claimed with 250 bytes present gives
// 250. In the RF64 case a ten-byte LIST chunk follows the samples, so taking the rest of the file
// would give 330; only the second ds64 value yields 320. For SSND, the 514-byte payload less 8
// header bytes and 6 offset bytes leaves 500. The CAF headers are built with an explicit length of
// 8 because their literals contain zero bytes.
INSTANTIATE_TEST_SUITE_P(
    Layouts, SndfileDataSize,
    ::testing::Values(
        // Metadata chunks, with odd sizes and their pad byte, are not audio data.
        DataSizeCase{"wav_after_odd_metadata",
                     wave(fmt + riffChunk("LIST", std::string(1001, 'x')) +
                          riffChunk("data", std::string(400, 'a')) +
                          riffChunk("id3 ", std::string(300, 'x'))),
                     400},
        DataSizeCase{"wav_claiming_more_than_the_file",
                     wave(fmt) + "data" + littleEndian(1000000, 4) + std::string(250, 'a'), 250},
        DataSizeCase{"wav_streamed_without_size",
                     wave(fmt) + "data" + littleEndian(0xFFFFFFFF, 4) + std::string(90, 'a'), 90},
        DataSizeCase{"rf64_size_from_ds64",
                     "RF64" + littleEndian(0xFFFFFFFF, 4) + "WAVE" +
                         riffChunk("ds64", littleEndian(0, 8) + littleEndian(320, 8) + littleEndian(80, 8)) +
                         fmt + "data" + littleEndian(0xFFFFFFFF, 4) + std::string(320, 'a') +
                         riffChunk("LIST", "xx"),
                     320},
        DataSizeCase{"wav_without_data_chunk", wave(fmt), std::nullopt},
        DataSizeCase{"wav_with_cut_chunk_header", wave(fmt) + "da", std::nullopt},
        // SSND starts with an offset and a block size; `offset` bytes of padding precede the samples.
        DataSizeCase{"aiff_ssnd_with_offset",
                     "FORM" + bigEndian(0, 4) + "AIFC" + commonChunk +
                         iffChunk("SSND", bigEndian(6, 4) + bigEndian(0, 4) + std::string(6 + 500, 'a')) +
                         iffChunk("NAME", "song"),
                     500},
        DataSizeCase{"aiff_ssnd_offset_beyond_chunk",
                     "FORM" + bigEndian(0, 4) + "AIFF" +
                         iffChunk("SSND", bigEndian(900, 4) + bigEndian(0, 4) + "ab"),
                     std::nullopt},
        // CAF: the data chunk opens with a 4-byte edit count; -1 means "to the end of the file".
        DataSizeCase{"caf_sized_data",
                     std::string("caff\x00\x01\x00\x00", 8) + cafChunk("desc", 32, std::string(32, 'd')) +
                         cafChunk("data", 4 + 700, std::string(4 + 700, 'a')) +
                         cafChunk("pakt", 8, std::string(8, 'p')),
                     700},
        DataSizeCase{"caf_data_to_end_of_file",
                     std::string("caff\x00\x01\x00\x00", 8) + cafChunk("desc", 32, std::string(32, 'd')) +
                         cafChunk("data", -1, std::string(4 + 640, 'a')),
                     640},
        DataSizeCase{"caf_negative_chunk_size",
                     std::string("caff\x00\x01\x00\x00", 8) + cafChunk("desc", -20, std::string(32, 'd')) +
                         cafChunk("data", 10, std::string(10, 'a')),
                     std::nullopt},
        // FLAC: everything after the last metadata block, without tags before or after.
        DataSizeCase{"flac_after_metadata_and_tags",
                     id3v2Tag(100) + "fLaC" + flacBlock(false, 0, 34) + flacBlock(false, 6, 5000) +
                         flacBlock(true, 1, 8192) + std::string(3000, 'a') + id3v1Tag(),
                     3000},
        DataSizeCase{"flac_metadata_running_past_the_end", "fLaC" + flacBlock(false, 0, 34) + "\x81\xFF\xFF",
                     std::nullopt},
        DataSizeCase{"mpeg_between_tags", id3v2Tag(4000) + mpegFrames(2500) + id3v1Tag(), 2500},
        DataSizeCase{"mpeg_without_tags", mpegFrames(1800), 1800},
        DataSizeCase{"ogg_is_not_read", "OggS" + std::string(500, 'a'), std::nullopt},
        DataSizeCase{"empty", std::string(), std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SndfileDataSize, ChunkSizesThatLoopOrOverflowEndTheWalk) {
    // A CAF chunk claiming the largest positive size, and one of size 0 repeated: neither may hang or wrap.
    const std::string huge = std::string("caff\x00\x01\x00\x00", 8) + cafChunk("free", INT64_MAX, "");
    // The whole input is 20 bytes long, and adding the declared size to the position after the
    // chunk header would exceed the signed 64-bit range.
    std::istringstream hugeInput(huge);
    EXPECT_EQ(audioDataByteCount(hugeInput, static_cast<int64_t>(huge.size())), std::nullopt);

    // Each empty chunk still takes up its 12 header bytes, so the walk can advance through all
    // 24008 bytes and finish without having met a data chunk.
    std::string zeroChunks = std::string("caff\x00\x01\x00\x00", 8);
    for (int i = 0; i < 2000; ++i)
        zeroChunks += cafChunk("free", 0, "");
    std::istringstream zeroInput(zeroChunks);
    EXPECT_EQ(audioDataByteCount(zeroInput, static_cast<int64_t>(zeroChunks.size())), std::nullopt);
}

// An MPEG audio frame: header bytes, then zeros up to the frame's length.
std::string mpegFrame(unsigned char byte1, unsigned char byte2, size_t length) {
    std::string frame(length, '\0');
    frame[0] = '\xFF';
    frame[1] = static_cast<char>(byte1);
    frame[2] = static_cast<char>(byte2);
    return frame;
}

std::string repeated(const std::string& part, int count) {
    std::string result;
    for (int i = 0; i < count; ++i)
        result += part;
    return result;
}

// A stream and the sample count expected from it, with an empty value where no count can be given.
struct MPEGScanCase {
    const char* label;
    std::string bytes;
    std::optional<int64_t> expected;
};

class SndfileMPEGScan : public ::testing::TestWithParam<MPEGScanCase> {};

TEST_P(SndfileMPEGScan, CountsSamplesFrameByFrame) {
    const auto& testCase = GetParam();
    std::istringstream input(testCase.bytes);
    EXPECT_EQ(mpegStreamSampleCount(input, static_cast<int64_t>(testCase.bytes.size())), testCase.expected);
}

// MPEG-1 layer III at 44.1 kHz: 128 kbit/s frames are 417 bytes (418 padded), 320 kbit/s 1044.
const std::string l3at128 = mpegFrame(0xFB, 0x90, 417);
// Bit 0x02 of the third byte is the padding flag and makes the frame one byte longer: 144 * 128000
// / 44100 rounds down to 417, plus 1 gives 418.
const std::string l3at128Padded = mpegFrame(0xFB, 0x92, 418);
const std::string l3at320 = mpegFrame(0xFB, 0xE0, 1044);

// Counts are whole frames times samples per frame, so ten layer III frames give 11520. The mixed
// stream alternates frames of 417, 1044 and 418 bytes, so a count estimated from the first frame's
// length would be wrong. A final frame with only 200 of its 417 bytes is not counted. In the
// free-format case the bit rate index is 0, so the header does not give a frame length and the
// result is empty.
INSTANTIATE_TEST_SUITE_P(
    Streams, SndfileMPEGScan,
    ::testing::Values(
        MPEGScanCase{"constant_rate", repeated(l3at128, 10), 11520},
        MPEGScanCase{"mixed_rates_and_padding", repeated(l3at128 + l3at320 + l3at128Padded, 4), 12 * 1152},
        MPEGScanCase{"after_id3v2_and_before_id3v1", id3v2Tag(700) + repeated(l3at320, 3) + id3v1Tag(),
                     3 * 1152},
        // MPEG-2 layer III at 22.05 kHz, 64 kbit/s: 576 samples in 208 bytes.
        MPEGScanCase{"mpeg2_layer3", repeated(mpegFrame(0xF3, 0x80, 208), 5), 5 * 576},
        // MPEG-1 layer II, 48 kHz, 192 kbit/s: 1152 samples in 576 bytes.
        MPEGScanCase{"layer2", repeated(mpegFrame(0xFD, 0xA4, 576), 2), 2 * 1152},
        MPEGScanCase{"last_frame_cut_short", repeated(l3at128, 3) + l3at128.substr(0, 200), 3 * 1152},
        MPEGScanCase{"free_format", repeated(mpegFrame(0xFB, 0x00, 400), 3), std::nullopt},
        MPEGScanCase{"not_mpeg", "RIFF" + std::string(2000, '\0'), std::nullopt},
        MPEGScanCase{"empty", std::string(), std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace tonaro
