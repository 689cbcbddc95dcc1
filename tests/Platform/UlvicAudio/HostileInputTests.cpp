/*
 * Feeds damaged, truncated and contradictory files to the decoders and requires an Error or a
 * bounded result, never a crash or a hang. The DSD tests start from a small valid file, overwrite
 * header fields or cut the bytes, and pass the result to openAndDecode, which reduces the outcome
 * to a text that is empty on success. The codec test does the same to files made by the real
 * encoders. Because the valid files differ from the broken ones only where a test changed them, a
 * refusal can be traced to that one change. Some oversized declarations are meant to be accepted,
 * and these have their own tests.
 */
#include "UlvicAudio/DSDToPCMDecoder.h"
#include "UlvicAudio/DecoderFactory.h"
#include "UlvicAudio/MetadataReader.h"
#include "UlvicAudio/UlvicError.h"

#include "DecodeAll.h"
#include "support/AudioFixtures.h"
#include "support/DSDFixtures.h"
#include "support/EncodedFixtures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <tuple>

using namespace ulvic;
using tonaro::testing::DSDChannel;
using tonaro::testing::TemporaryDirectory;

namespace {

constexpr int64_t dsd64 = 2822400;

std::string readAll(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Overwrites eight bytes in place, lowest byte first as DSF stores numbers. The string keeps its
// length, so `at` + 8 must lie within it.
void putLittle64(std::string& bytes, std::size_t at, uint64_t value) {
    for (int i = 0; i < 8; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}
void putLittle32(std::string& bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}
// Overwrites `width` bytes, highest byte first as DSDIFF stores numbers. With 1 << 30 and a width
// of 8, byte 4 becomes 0x40 and the other seven become 0.
void putBig(std::string& bytes, std::size_t at, uint64_t value, int width) {
    for (int i = 0; i < width; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * (width - 1 - i))) & 0xFF);
}

// Opens a DSD file through the DSD-to-PCM decoder and decodes all of it; returns the error text, or "" when
// it decoded. The interesting outcome is that it returns at all, without a crash or a sanitizer report.
std::string openAndDecode(const std::filesystem::path& path) {
    // Only Error is turned into text. An exception of another type escapes and fails the test,
    // which is wanted: callers are promised nothing but Error.
    try {
        DSDToPCMDecoder decoder(makeDSDDecoder(path));
        decoder.open();
        checks::decodeToEnd(decoder, 4096);
        return "";
    } catch (const Error& error) {
        return error.description().empty() ? "error without text" : error.description();
    }
}

std::string goodDSF() {
    // 6000 bytes per channel are one full block of 4096 and 1904 bytes of a second, so the file
    // also ends in block padding.
    return tonaro::testing::dsfBytes({DSDChannel(6000, 0x69), DSDChannel(6000, 0x96)}, dsd64);
}
std::string goodDSDIFF() {
    return tonaro::testing::dsdiffBytes({DSDChannel(6000, 0x69), DSDChannel(6000, 0x96)}, dsd64);
}

// Byte offsets in the DSF written by dsfBytes.
constexpr std::size_t dsfHeaderSize = 4, dsfFormatSize = 32, dsfChannels = 52, dsfRate = 56, dsfBits = 60,
                      dsfSampleCount = 64, dsfBlockSize = 72, dsfDataSize = 84;

// One way to damage a valid file. The name also becomes the test name, so it must be unique and
// made of letters and digits.
struct Mutation {
    std::string name;
    // Edits the bytes in place; the mutations used here overwrite fields and keep the file's
    // length.
    std::function<void(std::string&)> apply;
};

std::ostream& operator<<(std::ostream& stream, const Mutation& value) {
    return stream << value.name;
}

// Carries no state of its own; the mutation to apply is the test's parameter.
class LyingDSFHeader : public ::testing::TestWithParam<Mutation> {};

TEST_P(LyingDSFHeader, FailsWithAnErrorInsteadOfReadingBeyondTheFile) {
    TemporaryDirectory directory;
    auto bytes = goodDSF();
    GetParam().apply(bytes);
    const auto path = directory / "lying.dsf";
    tonaro::testing::writeBytes(path, bytes);
    // Any error text will do. Whether a header is refused as impossible is checked separately in
    // ImpossibleDSDHeaders.
    EXPECT_NE(openAndDecode(path), "");
}

// Several values are picked to upset arithmetic as well as range checks: UINT64_MAX - 3 wraps to 0
// as soon as 4 is added, and UINT64_MAX wraps when rounded up to whole bytes. The comparison with
// the file's size therefore has to work without such a sum overflowing.
INSTANTIATE_TEST_SUITE_P(
    Mutations, LyingDSFHeader,
    ::testing::Values(
        Mutation{"HeaderSizeBeyondFile", [](auto& b) { putLittle64(b, dsfHeaderSize, UINT64_MAX - 3); }},
        Mutation{"FormatSizeBeyondFile", [](auto& b) { putLittle64(b, dsfFormatSize, 1ull << 40); }},
        Mutation{"FormatSizeTooSmall", [](auto& b) { putLittle64(b, dsfFormatSize, 12); }},
        Mutation{"NoChannels", [](auto& b) { putLittle32(b, dsfChannels, 0); }},
        Mutation{"ThousandsOfChannels", [](auto& b) { putLittle32(b, dsfChannels, 4000); }},
        Mutation{"ZeroSampleRate", [](auto& b) { putLittle32(b, dsfRate, 0); }},
        Mutation{"SixteenBitsPerSample", [](auto& b) { putLittle32(b, dsfBits, 16); }},
        Mutation{"SampleCountBeyondData", [](auto& b) { putLittle64(b, dsfSampleCount, 1ull << 50); }},
        Mutation{"SampleCountOverflowing", [](auto& b) { putLittle64(b, dsfSampleCount, UINT64_MAX); }},
        Mutation{"ZeroSampleCount", [](auto& b) { putLittle64(b, dsfSampleCount, 0); }},
        Mutation{"GiantBlockSize", [](auto& b) { putLittle32(b, dsfBlockSize, 0xFFFFFFFFu); }},
        Mutation{"ZeroBlockSize", [](auto& b) { putLittle32(b, dsfBlockSize, 0); }},
        Mutation{"BlockSizeLargerThanData", [](auto& b) { putLittle32(b, dsfBlockSize, 1 << 20); }},
        Mutation{"DataSizeBeyondFileWithCountBeyondData",
                 [](auto& b) {
                     // An oversized data chunk alone is accepted, as the test below shows. The
                     // sample count is raised with it, and since it fits within the claimed chunk
                     // size, only a comparison with the real file can expose it.
                     putLittle64(b, dsfDataSize, 1ull << 60);
                     putLittle64(b, dsfSampleCount, 1ull << 40);
                 }},
        Mutation{"DataSizeBelowChunkHeader", [](auto& b) { putLittle64(b, dsfDataSize, 3); }},
        Mutation{"WrongMagic", [](auto& b) { b[0] = 'X'; }}),
    [](const auto& info) { return info.param.name; });

// The counterpart to the mutations above: the chunk size is wrong, but the sample count is true
// and all samples are present, so the reader has to limit the chunk to the file and decode
// normally.
TEST(LyingDSFHeader, ADataChunkClaimingMoreThanTheFileIsReadOnlyAsFarAsTheFile) {
    TemporaryDirectory directory;
    auto bytes = goodDSF();
    putLittle64(bytes, dsfDataSize, 1ull << 60); // the samples themselves are all there
    const auto path = directory / "big-data-chunk.dsf";
    tonaro::testing::writeBytes(path, bytes);
    EXPECT_EQ(openAndDecode(path), "");
}

// Chunks of the DSDIFF written by dsdiffBytes are found by their identifiers; the sound chunk is the last
// "DSD ".
std::size_t findChunk(const std::string& bytes, const std::string& id, std::size_t from = 12) {
    // Starts at 12 by default, just after the outer chunk's 4-byte identifier and 8-byte size. The
    // mutations do not check for npos, so the identifier must be present.
    return bytes.find(id, from);
}

// As for DSF, the parameter is the mutation and the fixture holds nothing.
class LyingDSDIFFHeader : public ::testing::TestWithParam<Mutation> {};

TEST_P(LyingDSDIFFHeader, FailsWithAnErrorInsteadOfReadingBeyondTheFile) {
    TemporaryDirectory directory;
    auto bytes = goodDSDIFF();
    GetParam().apply(bytes);
    const auto path = directory / "lying.dff";
    tonaro::testing::writeBytes(path, bytes);
    EXPECT_NE(openAndDecode(path), "");
}

// A chunk is a 4-byte identifier, an 8-byte size and then its content, so + 4 addresses the size
// and + 12 the first content byte. The sound chunk is searched from the back because the form type
// at offset 12 is "DSD " too. A property's size of 1 << 30 is checked against the PROP chunk
// around it, not only against the file.
INSTANTIATE_TEST_SUITE_P(
    Mutations, LyingDSDIFFHeader,
    ::testing::Values(
        Mutation{"PropertyChunkBeyondFile",
                 [](auto& b) { putBig(b, findChunk(b, "PROP") + 4, 1ull << 62, 8); }},
        Mutation{"PropertyInsidePropertyBeyondItsChunk",
                 [](auto& b) { putBig(b, findChunk(b, "FS  ") + 4, 1ull << 30, 8); }},
        Mutation{"SoundChunkBeyondFile", [](auto& b) { putBig(b, b.rfind("DSD ") + 4, 1ull << 62, 8); }},
        Mutation{"SoundChunkMaximalSize", [](auto& b) { putBig(b, b.rfind("DSD ") + 4, UINT64_MAX, 8); }},
        Mutation{"NoChannels", [](auto& b) { putBig(b, findChunk(b, "CHNL") + 12, 0, 2); }},
        Mutation{"MaximalChannelCount", [](auto& b) { putBig(b, findChunk(b, "CHNL") + 12, 0xFFFF, 2); }},
        Mutation{"ZeroSampleRate", [](auto& b) { putBig(b, findChunk(b, "FS  ") + 12, 0, 4); }},
        Mutation{"NoPropertyChunk", [](auto& b) { std::memcpy(b.data() + findChunk(b, "PROP"), "JUNK", 4); }},
        Mutation{"NoSoundChunk", [](auto& b) { std::memcpy(b.data() + b.rfind("DSD "), "JUNK", 4); }},
        Mutation{"WrongFormType", [](auto& b) { std::memcpy(b.data() + 12, "AIFF", 4); }},
        Mutation{"FormSizeZero", [](auto& b) { putBig(b, 4, 0, 8); }}),
    [](const auto& info) { return info.param.name; });

TEST(LyingDSDIFFHeader, AFormSizeBeyondTheFileIsCutToTheFile) {
    TemporaryDirectory directory;
    auto bytes = goodDSDIFF();
    // Too large a form size is tolerated, while the FormSizeZero mutation above must fail: cutting
    // to the file leaves all chunks readable, but a form of size zero has no room for any.
    putBig(bytes, 4, UINT64_MAX, 8);
    const auto path = directory / "big-form.dff";
    tonaro::testing::writeBytes(path, bytes);
    EXPECT_EQ(openAndDecode(path), "");
}

// Headers no stream can have are refused as impossible, so a caller with other readers knows not to try
// them; the declared rate comes along when it is what is wrong.
TEST(ImpossibleDSDHeaders, AreRefusedAsImpossible) {
    TemporaryDirectory directory;
    // Takes the bytes by value, so each case gets its own altered copy and the original stays
    // valid.
    auto withRate = [](std::string bytes, std::size_t at, uint32_t rate, bool bigEndian) {
        bigEndian ? putBig(bytes, at, rate, 4) : putLittle32(bytes, at, rate);
        return bytes;
    };
    auto withSampleCount = [](uint64_t count) {
        auto bytes = goodDSF();
        putLittle64(bytes, dsfSampleCount, count);
        return bytes;
    };
    // Kept in a variable because the offset passed to withRate has to be found in the same bytes
    // that are then altered.
    const std::string dsdiff = goodDSDIFF();
    const struct {
        std::string name;
        std::string extension;
        std::string bytes;
        // The rate the error must report: set where the rate is the fault, including 0.0, and
        // nullopt where something else is, so that zero and absent stay distinct.
        std::optional<double> rate;
    } cases[] = {
        {"DSF at 0 Hz", "dsf", withRate(goodDSF(), dsfRate, 0, false), 0.0},
        {"DSF at 7 Hz", "dsf", withRate(goodDSF(), dsfRate, 7, false), 7.0},
        {"DSDIFF at 0 Hz", "dff", withRate(dsdiff, findChunk(dsdiff, "FS  ") + 12, 0, true), 0.0},
        {"DSF without samples", "dsf", withSampleCount(0), std::nullopt},
        {"DSF with more samples than its data chunk", "dsf", withSampleCount(1ull << 50), std::nullopt},
        {"DSF with the largest sample count", "dsf", withSampleCount(UINT64_MAX), std::nullopt},
        {"DSDIFF without samples", "dff", tonaro::testing::dsdiffBytes({DSDChannel(), DSDChannel()}, dsd64),
         std::nullopt},
    };
    for (const auto& [name, extension, bytes, rate] : cases) {
        SCOPED_TRACE(name);
        const auto path = directory / ("impossible." + extension);
        tonaro::testing::writeBytes(path, bytes);
        try {
            // Only opened, never decoded: the refusal has to come from the header alone.
            DSDToPCMDecoder(makeDSDDecoder(path)).open();
            ADD_FAILURE() << "opened";
        } catch (const ImpossibleHeaderError& error) {
            EXPECT_EQ(error.sampleRate(), rate) << error.description();
        } catch (const Error& error) {
            ADD_FAILURE() << "not refused as impossible: " << error.description();
        }
    }
}

TEST(TruncatedDSD, EveryPrefixOfAFileFailsCleanly) {
    TemporaryDirectory directory;
    // Cuts inside the samples: the DSF's last real byte of channel 2 lies at 92 + 2 × 4096 + 4096 + 1904;
    // what follows is block padding, which a file may lose without losing audio.
    const std::string dsf = goodDSF(), dsdiff = goodDSDIFF();
    // 14000 falls 284 bytes short of the last real DSF byte, at 92 + 8192 + 4096 + 1904 = 14284.
    // The DSDIFF file is cut by as little as one byte.
    for (const auto& [extension, bytes, sampleCuts] :
         {std::tuple{"dsf", dsf, std::vector<std::size_t>{1000, dsf.size() / 2, 14000}},
          std::tuple{"dff", dsdiff, std::vector<std::size_t>{1000, dsdiff.size() / 2, dsdiff.size() - 1}}}) {
        const auto path = directory / (std::string("cut.") + extension);
        std::vector<std::size_t> cuts;
        for (std::size_t cut = 0; cut < 140; ++cut) // every cut inside the headers
            cuts.push_back(cut);
        cuts.insert(cuts.end(), sampleCuts.begin(), sampleCuts.end());
        for (const auto cut : cuts) {
            // The cut at 0 writes an empty file; each round overwrites the one before.
            tonaro::testing::writeBytes(path, bytes.substr(0, cut));
            EXPECT_NE(openAndDecode(path), "") << extension << " cut at " << cut;
        }
    }
}

TEST(DSDReaders, RefuseNamedPipesAndFoldersWithoutWaitingOnThem) {
    TemporaryDirectory directory;
    // Opening a pipe for reading normally blocks until a writer appears. None ever does here, so a
    // reader that opens it like an ordinary file would hang the test instead of failing it.
    ASSERT_EQ(mkfifo((directory / "pipe.dsf").c_str(), 0600), 0);
    EXPECT_NE(openAndDecode(directory / "pipe.dsf"), "");
    // The folder carries a DSDIFF extension so that the factory accepts the path and the refusal
    // is left to the reader.
    std::filesystem::create_directory(directory / "folder.dff");
    EXPECT_NE(openAndDecode(directory / "folder.dff"), "");
}

// Every codec file cut short, emptied or replaced by noise fails with an Error or decodes fewer frames;
// nothing crashes or hangs.
TEST(BrokenCodecFiles, FailCleanly) {
    TemporaryDirectory directory;
    // Three copies at different rates: Opus is fed 48000 Hz, wideband Speex 16000 Hz and the other
    // encoders 44100 Hz.
    const auto source = tonaro::testing::twoToneSignal(44100, 0.5);
    const auto source48 = tonaro::testing::twoToneSignal(48000, 0.5);
    const auto source16 = tonaro::testing::twoToneSignal(16000, 0.5);
    tonaro::testing::writeWav16(directory / "44.wav", source);
    tonaro::testing::writeWav16(directory / "48.wav", source48);
    tonaro::testing::writeWav16(directory / "16.wav", source16);
    const auto in44 = (directory / "44.wav").string();
    const std::vector<std::pair<std::string, std::vector<std::string>>> encoded{
        {"wv", {"wavpack", "-q", "-y", in44, "-o", (directory / "good.wv").string()}},
        {"mpc", {"mpcenc", "--silent", "--overwrite", in44, (directory / "good.mpc").string()}},
        {"opus", {"opusenc", "--quiet", (directory / "48.wav").string(), (directory / "good.opus").string()}},
        {"ogg", {"oggenc", "-Q", "-o", (directory / "good.ogg").string(), in44}},
        {"spx",
         {"speexenc", "--quiet", "-w", "--stereo", (directory / "16.wav").string(),
          (directory / "good.spx").string()}},
    };
    std::string noise(20000, '\0');
    // A fixed seed makes the noise the same on each run, so a failure can be repeated.
    uint32_t state = 12345;
    for (auto& byte : noise) {
        state = state * 1664525u + 1013904223u;
        // Takes the top byte of the state, since the low bits of a generator that wraps at 2^32
        // repeat after very few steps.
        byte = static_cast<char>(state >> 24);
    }
    for (const auto& [extension, command] : encoded) {
        tonaro::testing::runEncoder(command);
        const auto good = directory / ("good." + extension);
        const auto bytes = readAll(good);
        // The length of the undamaged file, which also proves that it opens; it bounds what the
        // damaged copies may deliver.
        const auto frames = [&] {
            auto decoder = makePCMDecoder(good);
            decoder->open();
            return decoder->frameLength();
        }();
        std::vector<std::pair<std::string, std::string>> broken{
            {"empty", ""},
            {"noise", noise},
            {"header-only", bytes.substr(0, 40)},
            {"half", bytes.substr(0, bytes.size() / 2)},
            {"all-but-last", bytes.substr(0, bytes.size() - 1)}};
        // The same bytes with a run of noise in the middle.
        auto corrupted = bytes;
        // Overwrites from one third for a quarter of the length, ending at 7/12 and so inside the
        // file. The 20000 bytes of noise cover this for encoded files up to 80000 bytes; a longer
        // source signal needs more noise.
        std::memcpy(corrupted.data() + corrupted.size() / 3, noise.data(), corrupted.size() / 4);
        broken.emplace_back("corrupted-middle", corrupted);
        for (const auto& [kind, content] : broken) {
            SCOPED_TRACE(extension + " " + kind);
            const auto path = directory / ("broken." + extension);
            tonaro::testing::writeBytes(path, content);
            try {
                auto decoder = makePCMDecoder(path);
                decoder->open();
                const auto decoded = checks::decodeToEnd(*decoder);
                // These three hold no decodable audio and must throw. The halved, clipped and
                // corrupted files may either throw or decode, as long as they give no more than
                // the good file's frames plus 1152.
                if (kind == "empty" || kind == "noise" || kind == "header-only")
                    ADD_FAILURE() << "opened and decoded " << decoded[0].size() << " frames";
                else
                    EXPECT_LE(static_cast<int64_t>(decoded[0].size()), std::max<int64_t>(frames, 0) + 1152);
            } catch (const Error& error) {
                // A refusal also has to say something, since an empty text would leave the user
                // without a reason.
                EXPECT_FALSE(error.description().empty());
            }
        }
    }
}

} // namespace
