/*
 * Tests the libsndfile decoder on files generated on the spot by FFmpeg, metaflac, lame and
 * libsndfile itself, so the expected depth, length and bit rate follow from how each file was
 * written. The common files are made once per suite in a shared folder, and the tests open their
 * own decoders on them. One helper drains a decoder into one vector per channel, with a limit on
 * the number of reads, and another checks the exact error thrown. From there the tests cover the
 * reported facts, the sample values, buffer limits, seeking, refusals and damaged input.
 */
#include "TonaroDecoding/DefaultProviders.h"
#include "TonaroDecoding/SndfileDecoder.h"
#include "TonaroDomain/TonaroError.h"

#include "support/AudioFixtures.h"
#include "support/Process.h"
#include "support/ReferenceDecode.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace tonaro;
namespace fs = std::filesystem;
namespace support = tonaro::testing;

namespace {

using Channels = std::vector<std::vector<float>>;

// Writes `channels` with libsndfile itself in the given format (the only way to get ALAC in CAF that it
// reads).
void writeWithSndfile(const fs::path& path, int format, int sampleRate, const Channels& channels) {
    // For writing, libsndfile needs rate, channel count and format filled in before sf_open; the
    // other fields stay zero.
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = static_cast<int>(channels.size());
    info.format = format;
    // sf_close as the deleter closes the file on every way out and also finishes it, so the file
    // is complete only once this function has returned. A null handle is not passed to it.
    std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(sf_open(path.c_str(), SFM_WRITE, &info), sf_close);
    if (!file)
        throw std::runtime_error("libsndfile could not write " + path.string() + ": " + sf_strerror(nullptr));
    // libsndfile takes whole frames, one sample per channel in turn. The first channel sets the
    // length, so there must be at least one channel and no other may be shorter.
    std::vector<float> interleaved;
    for (size_t frame = 0; frame < channels[0].size(); ++frame)
        for (const auto& channel : channels)
            interleaved.push_back(channel[frame]);
    // The count is in frames, not samples: 30 000 for a stereo vector of 60 000 floats.
    sf_writef_float(file.get(), interleaved.data(), static_cast<sf_count_t>(channels[0].size()));
}

// Two different tones with a little noise, so swapped channels or shifted frames show. (libsndfile 1.2.0
// writes broken ALAC at 20 bits and more when a frame does not compress, so the signal must stay
// compressible.)
Channels stereoTones(size_t frames) {
    // The fixed seed makes two calls return the same samples. The ALAC test relies on it: it calls
    // this again and compares the result with what it decodes from the file.
    std::mt19937 generator(7);
    std::uniform_real_distribution<float> noise(-0.001f, 0.001f);
    Channels channels(2, std::vector<float>(frames));
    for (size_t frame = 0; frame < frames; ++frame) {
        const double t = static_cast<double>(frame) / 44100.0;
        // The peaks stay near 0.501 and 0.301, well inside ±1, so nothing clips when the samples
        // are stored as integers.
        channels[0][frame] = static_cast<float>(0.5 * std::sin(2 * M_PI * 440 * t)) + noise(generator);
        channels[1][frame] = static_cast<float>(0.3 * std::sin(2 * M_PI * 1234 * t)) + noise(generator);
    }
    return channels;
}

// Binary mode keeps every byte as it is; a file that cannot be opened gives an empty string.
std::string readAll(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Reads a decoder to its end in blocks; stops after `maximumReads` so a decoder that never ends fails the
// test instead of hanging it.
Channels decodeAll(AudioDecoding& decoder, int64_t blockFrames = 4096, int64_t maximumReads = 100000) {
    const auto channelCount = decoder.info().channelCount;
    Channels channels(static_cast<size_t>(channelCount));
    PCMBuffer buffer(channelCount, blockFrames);
    for (int64_t reads = 0;; ++reads) {
        if (reads >= maximumReads) {
            ADD_FAILURE() << "decoder did not reach the end";
            break;
        }
        // Zero is the regular end. A decoding error leaves as an exception, passes through this
        // function and loses the samples collected so far.
        const auto count = decoder.read(buffer, blockFrames);
        if (count <= 0)
            break;
        // Only the first `count` samples of a block are new, and the last block is usually
        // shorter, so the copy below stops at `count` instead of taking the whole channel.
        EXPECT_EQ(buffer.frameLength, count);
        for (size_t c = 0; c < channels.size(); ++c)
            channels[c].insert(channels[c].end(), buffer.channels[c].begin(),
                               buffer.channels[c].begin() + count);
    }
    return channels;
}

// Compares the whole error, not just its type. An exception of another type is not caught here and
// fails the test through googletest.
template <typename Operation> void expectTonaroError(Operation operation, TonaroError expected) {
    try {
        operation();
        ADD_FAILURE() << "no error; expected: " << expected.message();
    } catch (const TonaroError& error) {
        EXPECT_EQ(error, expected) << error.message();
    }
}

class SndfileDecoderTest : public ::testing::Test {
  protected:
    static inline std::unique_ptr<support::TemporaryDirectory> folder;

    // googletest runs this once for each suite, and the parameterised suites derived from this
    // fixture count as suites of their own, so each of them gets a newly generated set of files
    // through the same static pointer.
    static void SetUpTestSuite() {
        folder = std::make_unique<support::TemporaryDirectory>();
        const auto& dir = *folder;
        // Two seconds at 44 100 Hz, which gives the 88 200 frames that the tests expect; only the
        // encoder differs from file to file.
        auto withNoise = [](const std::vector<std::string>& encoder) {
            return support::stereoNoiseArguments(2, 44100, 1, encoder);
        };
        support::generateWithFFmpeg(withNoise({"-c:a", "pcm_s16le"}), dir / "2ch-44100Hz-16bit-noise.wav");
        // FFmpeg's FLAC encoder takes samples wider than 16 bits in the s32 format and stores them
        // with 24 bits.
        support::generateWithFFmpeg(withNoise({"-c:a", "flac", "-sample_fmt", "s32"}),
                                    dir / "2ch-44100Hz-24bit-noise.flac");
        support::generateWithFFmpeg(withNoise({"-c:a", "pcm_s24be"}), dir / "2ch-44100Hz-24bit-noise.aiff");
        support::generateWithFFmpeg(withNoise({"-c:a", "pcm_s16le"}), dir / "2ch-44100Hz-16bit-noise.caf");
        support::generateWithFFmpeg(withNoise({"-c:a", "libmp3lame", "-b:a", "128k"}),
                                    dir / "2ch-44100Hz-128cbr.mp3");
        // The same stream behind a 60 kB ID3 tag: more bytes than the audio itself.
        support::generateWithFFmpeg(withNoise({"-c:a", "libmp3lame", "-b:a", "128k", "-metadata",
                                               "comment=" + std::string(60000, 'x')}),
                                    dir / "2ch-44100Hz-128cbr-60kB-tag.mp3");
        // Two seconds of µ-law are 16 000 bytes, so with the 50 000 bytes of comment a rate taken
        // from the file size would come out about four times too high.
        support::generateWithFFmpeg({"-f", "lavfi", "-i", support::sineSource(440, 2, 8000), "-c:a",
                                     "pcm_mulaw", "-metadata", "comment=" + std::string(50000, 'x')},
                                    dir / "1ch-8000Hz-ulaw-50kB-comment.wav");

        // A copy, so the audio bytes are the same in both files and only the padding that metaflac
        // adds tells them apart.
        fs::copy_file(dir / "2ch-44100Hz-24bit-noise.flac", dir / "2ch-44100Hz-24bit-1MB-padding.flac");
        const auto padding = support::runProcess(
            {"metaflac", "--add-padding=1000000", (dir / "2ch-44100Hz-24bit-1MB-padding.flac").string()});
        ASSERT_EQ(padding.exitStatus, 0) << padding.standardError;

        // 30 000 frames do not fill whole ALAC packets of the usual 4096 frames (7 × 4096 = 28
        // 672), so the reported length has to be exact in spite of a partly filled last packet.
        writeWithSndfile(dir / "2ch-44100Hz-alac16.caf", SF_FORMAT_CAF | SF_FORMAT_ALAC_16, 44100,
                         stereoTones(30000));
        writeWithSndfile(dir / "2ch-44100Hz-alac20.caf", SF_FORMAT_CAF | SF_FORMAT_ALAC_20, 44100,
                         stereoTones(30000));
        writeWithSndfile(dir / "2ch-44100Hz-alac24.caf", SF_FORMAT_CAF | SF_FORMAT_ALAC_24, 44100,
                         stereoTones(30000));
        writeWithSndfile(dir / "2ch-44100Hz-alac32.caf", SF_FORMAT_CAF | SF_FORMAT_ALAC_32, 44100,
                         stereoTones(30000));
    }

    static void TearDownTestSuite() { folder.reset(); }

    // Only joins the path. Tests also use it for files they are about to write and for one that
    // must not exist.
    static fs::path fixture(const std::string& name) { return *folder / name; }
};

TEST_F(SndfileDecoderTest, StereoWav16BitReportsPCMFacts) {
    const auto path = fixture("2ch-44100Hz-16bit-noise.wav");
    SndfileDecoder decoder(path, 0);
    const auto& info = decoder.info();
    EXPECT_EQ(info.path, path);
    EXPECT_EQ(info.codecName, "PCM");
    EXPECT_EQ(info.bitsPerSample, 16);
    EXPECT_TRUE(info.isLossless);
    EXPECT_EQ(info.bitrate, 1411200); // 16 × 44 100 × 2
    EXPECT_EQ(info.sampleRate, 44100.0);
    EXPECT_EQ(info.channelCount, 2);
    EXPECT_EQ(info.frameCount, 88200);
    EXPECT_EQ(info.streamIndex, 0);
    EXPECT_EQ(info.streamCount, 1);
}

TEST_F(SndfileDecoderTest, Aiff24BitReportsPCMWithItsDepth) {
    SndfileDecoder decoder(fixture("2ch-44100Hz-24bit-noise.aiff"), 0);
    EXPECT_EQ(decoder.info().codecName, "PCM");
    EXPECT_EQ(decoder.info().bitsPerSample, 24);
    // 24 × 44 100 × 2 = 2 116 800 bit/s, from the stored depth.
    EXPECT_EQ(decoder.info().bitrate, 24 * 44100 * 2);
}

// Goes through the four ALAC depths that libsndfile writes and checks both the reported facts and
// the samples, so a depth reported correctly but decoded with the wrong scale would fail as well.
TEST_F(SndfileDecoderTest, AlacInCafReportsTheDepthItWasWrittenWithAndDecodesItsSamples) {
    const std::pair<const char*, int> cases[] = {{"2ch-44100Hz-alac16.caf", 16},
                                                 {"2ch-44100Hz-alac20.caf", 20},
                                                 {"2ch-44100Hz-alac24.caf", 24},
                                                 {"2ch-44100Hz-alac32.caf", 32}};
    const auto written = stereoTones(30000);
    for (const auto& [name, bits] : cases) {
        SCOPED_TRACE(name);
        SndfileDecoder decoder(fixture(name), 0);
        const auto& info = decoder.info();
        EXPECT_EQ(info.codecName, "ALAC");
        EXPECT_EQ(info.bitsPerSample, bits);
        EXPECT_TRUE(info.isLossless);
        EXPECT_EQ(info.frameCount, 30000);
        // Compressed noise: a rate from the data, below that of the same samples stored as PCM.
        ASSERT_TRUE(info.bitrate.has_value());
        EXPECT_GT(*info.bitrate, 100000);
        // For 16 bits the limit is 16 × 44 100 × 2 + 20 000 = 1 431 200 bit/s.
        EXPECT_LT(*info.bitrate, int64_t{bits} * 44100 * 2 + 20000);

        const auto decoded = decodeAll(decoder);
        ASSERT_EQ(decoded.size(), 2u);
        ASSERT_EQ(decoded[0].size(), 30000u);
        // Lossless up to the quantisation of the stored depth.
        const double step = std::ldexp(1.0, -(std::min(bits, 24) - 1));
        // `step` is one quantisation step: 2^-15 for 16 bits, and 2^-23 for both 24 and 32,
        // because a float carries only 24 significant bits. Every 97th frame is enough to show a
        // shift, a swap of channels or a wrong scale.
        for (size_t c = 0; c < 2; ++c)
            for (size_t frame = 0; frame < decoded[c].size(); frame += 97)
                ASSERT_NEAR(decoded[c][frame], written[c][frame], step)
                    << "channel " << c << " frame " << frame;
    }
}

TEST_F(SndfileDecoderTest, FlacRateCountsAudioDataButNotMetadataPadding) {
    SndfileDecoder plain(fixture("2ch-44100Hz-24bit-noise.flac"), 0);
    SndfileDecoder padded(fixture("2ch-44100Hz-24bit-1MB-padding.flac"), 0);
    EXPECT_EQ(plain.info().codecName, "FLAC");
    EXPECT_EQ(plain.info().bitsPerSample, 24);
    EXPECT_TRUE(plain.info().isLossless);
    EXPECT_EQ(plain.info().frameCount, 88200);
    ASSERT_TRUE(plain.info().bitrate.has_value());
    // Noise at half scale barely compresses: close to, and below, 24-bit PCM's 2 116 800 bit/s.
    EXPECT_GT(*plain.info().bitrate, 1500000);
    EXPECT_LT(*plain.info().bitrate, 2116800);
    // Equal although one file is a megabyte larger: over two seconds, counting the padding would
    // add about 4 000 000 bit/s.
    EXPECT_EQ(padded.info().bitrate, plain.info().bitrate);
}

TEST_F(SndfileDecoderTest, Mp3RateComesFromTheAudioDataNotTheTags) {
    SndfileDecoder plain(fixture("2ch-44100Hz-128cbr.mp3"), 0);
    SndfileDecoder tagged(fixture("2ch-44100Hz-128cbr-60kB-tag.mp3"), 0);
    const auto& info = plain.info();
    EXPECT_EQ(info.codecName, "MP3");
    EXPECT_FALSE(info.isLossless);
    EXPECT_EQ(info.bitsPerSample, std::nullopt);
    EXPECT_EQ(info.sampleRate, 44100.0);
    EXPECT_EQ(info.frameCount, 88200); // encoder delay and padding removed
    ASSERT_TRUE(info.bitrate.has_value());
    // 128 kbit/s plus the info frame and the encoder's delay and padding (about 2.5 frames of 26 ms) over 2
    // s.
    EXPECT_GE(*info.bitrate, 128000);
    // The limit is 134 400 bit/s. Two and a half extra frames are about 65 ms, or 3.3 % of two
    // seconds, which brings 128 000 to roughly 132 200.
    EXPECT_LE(*info.bitrate, 128000 * 105 / 100);
    // Counting the 60 000 bytes of tag over two seconds would add 240 000 bit/s.
    EXPECT_EQ(tagged.info().bitrate, info.bitrate);
}

// The decoder accepts an MP3 only when its length can be relied on, since callers use the frame
// count as the file's length. The three encodings of one source differ just in what they reveal
// about that length.
TEST_F(SndfileDecoderTest, Mp3WhoseLengthLibsndfileOnlyGuessesIsLeftToAnotherDecoder) {
    // Quiet first half, loud second half: a variable bit rate whose first frames mislead any estimate.
    support::generateWithFFmpeg({"-f", "lavfi", "-i", "anoisesrc=d=5:r=44100:a=0.3:seed=5", "-af",
                                 "volume='if(lt(t,2.5),0.02,1)':eval=frame", "-ac", "2"},
                                fixture("2ch-44100Hz-quiet-then-loud.wav"));
    const auto source = fixture("2ch-44100Hz-quiet-then-loud.wav").string();
    struct Case {
        const char* name;
        std::vector<std::string> lameOptions;
        bool opens;
    };
    // lame's -t leaves out the info frame that holds the number of frames. At a constant rate the
    // length still follows from the amount of data, so that file opens; at a variable rate without
    // the frame it does not, so that one is refused.
    const Case cases[] = {
        {"2ch-44100Hz-vbr.mp3", {"-V2"}, true},
        {"2ch-44100Hz-128cbr-no-info-frame.mp3", {"-b", "128", "-t"}, true},
        {"2ch-44100Hz-vbr-no-info-frame.mp3", {"-V2", "-t"}, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::vector<std::string> command{"lame", "--quiet"};
        command.insert(command.end(), testCase.lameOptions.begin(), testCase.lameOptions.end());
        command.push_back(source);
        command.push_back(fixture(testCase.name).string());
        const auto lame = support::runProcess(command);
        ASSERT_EQ(lame.exitStatus, 0) << lame.standardError;
        if (!testCase.opens) {
            // unsupportedFormat does not end the registry's search, so another provider still gets
            // its turn at the file.
            expectTonaroError([&] { SndfileDecoder(fixture(testCase.name), 0); },
                              TonaroError::unsupportedFormat("MP3"));
            continue;
        }
        SndfileDecoder decoder(fixture(testCase.name), 0);
        // The decoded length is checked twice: within 1152 samples, one MP3 frame, of the declared
        // length, and within 3000 of 5 × 44 100 = 220 500. The second check catches a declared and
        // a decoded length that agree with each other but are both too short.
        const auto decoded = decodeAll(decoder);
        // Without an info frame the declared length is an estimate; it may miss by part of a frame.
        EXPECT_NEAR(static_cast<double>(decoded[0].size()), static_cast<double>(decoder.info().frameCount),
                    1152.0);
        // All five seconds, give or take the encoder's delay and padding where no info frame removes them.
        EXPECT_NEAR(static_cast<double>(decoded[0].size()), 220500.0, 3000.0);
    }
}

TEST_F(SndfileDecoderTest, MuLawRateComesFromTheDataChunkNotTheFileSize) {
    SndfileDecoder decoder(fixture("1ch-8000Hz-ulaw-50kB-comment.wav"), 0);
    // U+00B5 is the micro sign. The Greek letter mu, U+03BC, looks the same but would not compare
    // equal.
    EXPECT_EQ(decoder.info().codecName, "\u00B5-law");
    EXPECT_FALSE(decoder.info().isLossless);
    // µ-law stores eight bits per sample, yet as a lossy codec it reports no depth, just as MP3
    // does.
    EXPECT_EQ(decoder.info().bitsPerSample, std::nullopt);
    EXPECT_EQ(decoder.info().bitrate, 64000); // one byte per sample at 8 kHz
}

TEST(SndfileDecoderBitrate, RoundsByteCountOverDurationHalfAwayFromZero) {
    EXPECT_EQ(SndfileDecoder::bitrateFromByteCount(1000, 1.0), 8000);
    EXPECT_EQ(SndfileDecoder::bitrateFromByteCount(1, 16.0), 1); // 0.5 rounds up
    EXPECT_EQ(SndfileDecoder::bitrateFromByteCount(1, 17.0), 0); // 0.47 rounds down
    // Without a usable duration or byte count the rate is unknown, and the result is empty rather
    // than 0. The NaN case matters because NaN compares false with everything, so a plain test for
    // a duration of zero or less would let it through.
    EXPECT_EQ(SndfileDecoder::bitrateFromByteCount(1000, 0.0), std::nullopt);
    EXPECT_EQ(SndfileDecoder::bitrateFromByteCount(0, 1.0), std::nullopt);
    EXPECT_EQ(SndfileDecoder::bitrateFromByteCount(1000, std::nan("")), std::nullopt);
    // The suite makes no file of this name; the answer is empty and not an exception.
    EXPECT_EQ(SndfileDecoder::declaredBitrate("anything.mp3"), std::nullopt);
}

TEST_F(SndfileDecoderTest, AnyStreamButTheFirstIsInvalid) {
    const auto path = fixture("2ch-44100Hz-16bit-noise.wav");
    // The error carries the index asked for and the number of streams, which is 1 here. Indices
    // start at 0, so 1 is already one too many.
    expectTonaroError([&] { SndfileDecoder(path, 1); }, TonaroError::invalidStream(1, 1));
    expectTonaroError([&] { SndfileDecoder(path, 7); }, TonaroError::invalidStream(7, 1));
    expectTonaroError([&] { SndfileDecoder(path, -1); }, TonaroError::invalidStream(-1, 1));
    // The message counts from 1 for the reader: index 1 becomes «pista 2».
    EXPECT_EQ(TonaroError::invalidStream(1, 1).message(), "La pista 2 no existe (hay 1).");
}

TEST_F(SndfileDecoderTest, MissingFileIsReportedBeforeTheStreamIndex) {
    const auto missing = fixture("missing.wav");
    expectTonaroError([&] { SndfileDecoder(missing, 0); }, TonaroError::fileNotFound(missing));
    // Both the file and the index are bad here, and the missing file has to win.
    expectTonaroError([&] { SndfileDecoder(missing, 1); }, TonaroError::fileNotFound(missing));
}

TEST_F(SndfileDecoderTest, FilesItCannotReadAreUnsupportedWithTheirUpperCasedExtension) {
    support::writeBytes(fixture("notes.Wav"), "these are not samples, just words in a file");
    support::writeBytes(fixture("no-extension"), "these are not samples, just words in a file");
    // The content decides the refusal, the name only its text: notes.Wav has a familiar extension,
    // is refused all the same, and is reported as WAV.
    expectTonaroError([&] { SndfileDecoder(fixture("notes.Wav"), 0); },
                      TonaroError::unsupportedFormat("WAV"));
    expectTonaroError([&] { SndfileDecoder(fixture("no-extension"), 0); },
                      TonaroError::unsupportedFormat(""));
    expectTonaroError([&] { SndfileDecoder(folder->path(), 0); }, TonaroError::unsupportedFormat(""));
    // A named pipe is refused without opening it, which would wait for a writer.
    ASSERT_EQ(mkfifo(fixture("pipe.wav").c_str(), 0600), 0);
    expectTonaroError([&] { SndfileDecoder(fixture("pipe.wav"), 0); }, TonaroError::unsupportedFormat("WAV"));
}

TEST_F(SndfileDecoderTest, OpensPathsThatAreNotValidUTF8) {
    // 0xE9 with no continuation byte after it and 0xFF are both invalid in UTF-8, so the path must
    // reach libsndfile as raw bytes; a conversion to text would fail or name another file. The
    // hyphen and the dot also end the two hex escapes.
    const fs::path path = *folder / fs::path(std::string("caf\xE9-\xFF.wav"));
    fs::copy_file(fixture("2ch-44100Hz-16bit-noise.wav"), path);
    SndfileDecoder decoder(path, 0);
    EXPECT_EQ(decoder.info().path, path);
    EXPECT_EQ(decoder.info().frameCount, 88200);
}

TEST_F(SndfileDecoderTest, DeinterleavesTheSamePlanarSamplesAsAnIndependentDecode) {
    const auto path = fixture("2ch-44100Hz-16bit-noise.wav");
    SndfileDecoder decoder(path, 0);
    // Blocks of 1000 do not divide 88 200 frames, so the last read is a partial one of 200 and is
    // compared as well.
    const auto decoded = decodeAll(decoder, 1000);
    const auto reference = support::referenceDecode(path, 0, 2, fixture("reference.f32"));
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(decoded[0].size(), 88200u);
    EXPECT_EQ(decoded, reference); // 16-bit samples over 32 768 are exact in float
}

// Each of the three decoders is new and starts at frame 0, so their first 500 frames can be
// compared directly.
TEST_F(SndfileDecoderTest, WritesOnlyTheChannelsBothSidesHave) {
    const auto path = fixture("2ch-44100Hz-16bit-noise.wav");
    SndfileDecoder full(path, 0);
    PCMBuffer reference(2, 500);
    ASSERT_EQ(full.read(reference, 500), 500);

    SndfileDecoder narrow(path, 0);
    // Two channels into a buffer of one: the second is dropped, not mixed into the first.
    PCMBuffer oneChannel(1, 500);
    ASSERT_EQ(narrow.read(oneChannel, 500), 500);
    EXPECT_EQ(oneChannel.channels[0], reference.channels[0]);

    SndfileDecoder wide(path, 0);
    PCMBuffer threeChannels(3, 500);
    // Decoded 16-bit samples stay within ±1, so 9.0 can only be what was put here, and a write to
    // the third channel would show.
    std::fill(threeChannels.channels[2].begin(), threeChannels.channels[2].end(), 9.0f);
    ASSERT_EQ(wide.read(threeChannels, 500), 500);
    EXPECT_EQ(threeChannels.channels[0], reference.channels[0]);
    EXPECT_EQ(threeChannels.channels[1], reference.channels[1]);
    EXPECT_EQ(threeChannels.channels[2], std::vector<float>(500, 9.0f));
}

TEST_F(SndfileDecoderTest, ReadsNoMoreThanTheBufferHoldsOrTheCallerAsks) {
    SndfileDecoder decoder(fixture("2ch-44100Hz-16bit-noise.wav"), 0);
    PCMBuffer buffer(2, 100);
    // The smaller of the two limits applies: 1000 asked, 100 held. The next read asks for 30 and
    // gets 30.
    EXPECT_EQ(decoder.read(buffer, 1000), 100);
    EXPECT_EQ(buffer.frameLength, 100);
    EXPECT_EQ(decoder.read(buffer, 30), 30);
    EXPECT_EQ(buffer.frameLength, 30);
}

TEST_F(SndfileDecoderTest, ZeroFrameReadReturnsZeroAndLeavesTheBufferAlone) {
    SndfileDecoder decoder(fixture("2ch-44100Hz-16bit-noise.wav"), 0);
    PCMBuffer buffer(2, 64);
    // A marker: a read that touched the buffer would replace the 7.
    buffer.frameLength = 7;
    EXPECT_EQ(decoder.read(buffer, 0), 0);
    EXPECT_EQ(decoder.read(buffer, -3), 0);
    EXPECT_EQ(buffer.frameLength, 7);
    // A buffer without room counts the same as a request for nothing, although 64 frames are asked
    // for.
    PCMBuffer empty(2, 0);
    EXPECT_EQ(decoder.read(empty, 64), 0);
    // Nothing was consumed: the next real read starts at frame 0.
    PCMBuffer reference(2, 64);
    SndfileDecoder(fixture("2ch-44100Hz-16bit-noise.wav"), 0).read(reference, 64);
    ASSERT_EQ(decoder.read(buffer, 64), 64);
    EXPECT_EQ(buffer.channels, reference.channels);
}

// Runs the tests below once for each file in the list at the end, on top of the shared files of
// the base fixture.
class SndfileFormats : public SndfileDecoderTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SndfileFormats, ReadsToTheDeclaredEndAndThenKeepsReturningZero) {
    SndfileDecoder decoder(fixture(GetParam()), 0);
    const auto decoded = decodeAll(decoder, 4000);
    // The length must be exact for every file in the list, the MP3 included, because FFmpeg writes
    // an info frame from which the true length can be known.
    EXPECT_EQ(static_cast<int64_t>(decoded[0].size()), decoder.info().frameCount);
    PCMBuffer buffer(decoder.info().channelCount, 4000);
    // Set to 11 so that the 0 checked at the end must come from the reads. At the end of the
    // stream a read clears frameLength, whereas a request for zero frames leaves it as it was.
    buffer.frameLength = 11;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(decoder.read(buffer, 4000), 0);
    EXPECT_EQ(buffer.frameLength, 0);
}

// One decoder reads the file from front to back to give the reference; a second one jumps about
// and must deliver exactly the same samples at each place.
TEST_P(SndfileFormats, SeeksAreClampedAndLandOnTheFrameAsked) {
    const auto path = fixture(GetParam());
    SndfileDecoder sequential(path, 0);
    const auto all = decodeAll(sequential);
    const auto frameCount = sequential.info().frameCount;
    // An ASSERT, because the comparisons below index `all` up to the declared length.
    ASSERT_EQ(static_cast<int64_t>(all[0].size()), frameCount);

    SndfileDecoder decoder(path, 0);
    PCMBuffer buffer(decoder.info().channelCount, 256);
    // Reads one block and compares it with the reference from frame `first` on. Near the end fewer
    // than 256 frames remain, so the expected count shrinks with them.
    auto expectFramesFrom = [&](int64_t first) {
        const auto count = decoder.read(buffer, 256);
        ASSERT_EQ(count, std::min<int64_t>(256, frameCount - first));
        for (size_t c = 0; c < all.size(); ++c)
            for (int64_t i = 0; i < count; ++i)
                ASSERT_EQ(buffer.channels[c][i], all[c][first + i])
                    << "channel " << c << " frame " << first + i;
    };

    // Moves off the start, so that the seek to -5, clamped to 0, really has to go back.
    decoder.read(buffer, 256);
    decoder.seek(-5);
    expectFramesFrom(0);
    // 12 345 is no multiple of 1152, the length of an MP3 frame, nor of 4096, a common block
    // length, so for the compressed files the seek has to land in the middle of a block.
    decoder.seek(12345);
    expectFramesFrom(12345);
    // Only 100 frames are left from here, so the read of 256 must return 100.
    decoder.seek(frameCount - 100);
    expectFramesFrom(frameCount - 100);
    decoder.seek(frameCount + 1000);
    EXPECT_EQ(decoder.read(buffer, 256), 0);
    decoder.seek(frameCount);
    EXPECT_EQ(decoder.read(buffer, 256), 0);
    // After two seeks to the end the decoder must still be usable when sent back.
    decoder.seek(300);
    expectFramesFrom(300);
}

INSTANTIATE_TEST_SUITE_P(Files, SndfileFormats,
                         ::testing::Values("2ch-44100Hz-16bit-noise.wav", "2ch-44100Hz-24bit-noise.flac",
                                           "2ch-44100Hz-24bit-noise.aiff", "2ch-44100Hz-16bit-noise.caf",
                                           "2ch-44100Hz-alac24.caf", "2ch-44100Hz-128cbr.mp3"),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // hyphens and dots of the file name are replaced. The cast is needed
                             // because isalnum is undefined for negative values.
                             std::string name = info.param;
                             for (auto& character : name)
                                 if (!std::isalnum(static_cast<unsigned char>(character)))
                                     character = '_';
                             return name;
                         });

// Damaged copies of good files. Whatever libsndfile makes of them, the decoder must fail with a TonaroError
// or deliver at most the frames the file declares, and always come to an end.
struct Damage {
    const char* label;
    // Gets all the bytes of a good file and returns the damaged copy.
    std::function<std::string(const std::string&)> apply;
    // True where too little is left for a complete header. False allows either result: opening the
    // file or refusing it.
    bool mustFailToOpen;
};

// Replaces the bytes from `from` up to but not including `to`, cut off at the end of the data. It
// works on its own copy, and the seed makes the damage the same on every run.
std::string overwrite(std::string bytes, size_t from, size_t to, unsigned seed) {
    std::mt19937 generator(seed);
    for (size_t i = from; i < std::min(to, bytes.size()); ++i)
        bytes[i] = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// The noise over the header starts at byte 4, so the tag that opens the file survives and
// libsndfile still has a format to try. Cutting 37 bytes from the end leaves a broken last frame
// in the PCM files: 37 is one more than a multiple of both 4 and 6, the bytes per stereo frame at
// 16 and 24 bits.
const Damage damages[] = {
    {"empty", [](const std::string&) { return std::string(); }, true},
    {"magic_only", [](const std::string& bytes) { return bytes.substr(0, 4); }, true},
    {"header_cut", [](const std::string& bytes) { return bytes.substr(0, 30); }, true},
    {"cut_in_the_middle", [](const std::string& bytes) { return bytes.substr(0, bytes.size() * 3 / 5); },
     false},
    {"cut_near_the_end", [](const std::string& bytes) { return bytes.substr(0, bytes.size() - 37); }, false},
    {"noise_over_the_middle",
     [](const std::string& bytes) { return overwrite(bytes, bytes.size() / 3, bytes.size() * 2 / 3, 11); },
     false},
    {"noise_over_the_header", [](const std::string& bytes) { return overwrite(bytes, 4, 200, 12); }, false},
    {"noise_everywhere_after_the_magic",
     [](const std::string& bytes) { return overwrite(bytes, 4, bytes.size(), 13); }, false},
};

class SndfileDecoderBadInput : public SndfileDecoderTest,
                               public ::testing::WithParamInterface<std::tuple<const char*, Damage>> {};

TEST_P(SndfileDecoderBadInput, FailsWithATonaroErrorOrEndsWithinTheDeclaredLength) {
    const auto& [source, damage] = GetParam();
    // The source's name comes last, so the damaged copy keeps its extension.
    const auto damaged = fixture(std::string(damage.label) + "-" + source);
    support::writeBytes(damaged, damage.apply(readAll(fixture(source))));

    // Declared outside the try, because the decoder is used after it.
    std::unique_ptr<SndfileDecoder> decoder;
    try {
        decoder = std::make_unique<SndfileDecoder>(damaged, 0);
    } catch (const TonaroError& error) {
        EXPECT_TRUE(error.errorCase() == TonaroError::Case::unsupportedFormat ||
                    error.errorCase() == TonaroError::Case::decodingFailed ||
                    error.errorCase() == TonaroError::Case::noAudioStreams)
            << error.message();
        // A refusal with one of these errors is a good outcome for every kind of damage, so
        // nothing is left to check.
        return;
    }
    EXPECT_FALSE(damage.mustFailToOpen) << "opened a file with no complete header";
    try {
        // The limit of 10 000 reads makes a decoder that goes round in circles fail the test
        // instead of hanging it.
        const auto decoded = decodeAll(*decoder, 4096, 10000);
        // A damaged header may declare no length, and then there is no bound to compare with.
        if (decoder->info().frameCount > 0) {
            EXPECT_LE(static_cast<int64_t>(decoded[0].size()), decoder->info().frameCount);
        }
        // Going back to the middle of a damaged stream must also end, or fail with decodingFailed,
        // and not only the first pass through it.
        decoder->seek(decoder->info().frameCount / 2);
        decodeAll(*decoder, 4096, 10000);
    } catch (const TonaroError& error) {
        EXPECT_EQ(error.errorCase(), TonaroError::Case::decodingFailed) << error.message();
    }
}

// Every source is combined with every kind of damage: 5 × 8 = 40 tests, each named after both.
INSTANTIATE_TEST_SUITE_P(
    Damaged, SndfileDecoderBadInput,
    ::testing::Combine(::testing::Values("2ch-44100Hz-16bit-noise.wav", "2ch-44100Hz-24bit-noise.flac",
                                         "2ch-44100Hz-24bit-noise.aiff", "2ch-44100Hz-16bit-noise.caf",
                                         "2ch-44100Hz-alac24.caf"),
                       ::testing::ValuesIn(damages)),
    [](const auto& info) {
        std::string name = std::string(std::get<1>(info.param).label) + "_" + std::get<0>(info.param);
        for (auto& character : name)
            if (!std::isalnum(static_cast<unsigned char>(character)))
                character = '_';
        return name;
    });

// Stricter than the damage tests above, which accept a stream that ends early. Here the file opens
// and declares its full length, so stopping short has to be reported.
TEST_F(SndfileDecoderTest, FlacThatRunsDryLongBeforeItsDeclaredLengthFailsInsteadOfEndingQuietly) {
    const auto source = readAll(fixture("2ch-44100Hz-24bit-noise.flac"));
    const std::pair<const char*, std::string> cases[] = {
        {"cut-at-60-percent.flac", source.substr(0, source.size() * 3 / 5)},
        {"noise-over-the-middle.flac", overwrite(source, source.size() / 3, source.size() * 2 / 3, 5)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        support::writeBytes(fixture(name), bytes);
        SndfileDecoder decoder(fixture(name), 0); // STREAMINFO still declares all 88 200 frames
        ASSERT_EQ(decoder.info().frameCount, 88200);
        // A read that returns 0 means a regular end, so decodeAll would hand back the fragment as
        // if it were complete. Only an exception lets the caller tell the two apart.
        try {
            decodeAll(decoder);
            ADD_FAILURE() << "a fragment was delivered as the whole file";
        } catch (const TonaroError& error) {
            EXPECT_EQ(error.errorCase(), TonaroError::Case::decodingFailed) << error.message();
        }
    }
}

TEST_F(SndfileDecoderTest, ProviderHasItsNameAndExtensionsAndOpensOneDecoderPerCall) {
    // Keeps the provider alive for as long as the reference below is used.
    const auto held = sndfileProvider();
    const AudioDecoderProviding& provider = *held;
    EXPECT_EQ(provider.name(), "libsndfile");
    const auto extensions = provider.supportedFileExtensions();
    EXPECT_EQ(extensions.size(), 23u);
    for (const auto* extension :
         {"wav", "wave", "aifc", "caf", "flac", "m4r", "adts", "mpa", "eac3", "amr", "snd"})
        EXPECT_TRUE(extensions.contains(extension)) << extension;
    // Without preferred extensions libsndfile yields to a provider that prefers the file's
    // extension, as FFmpeg does for mkv.
    EXPECT_TRUE(provider.preferredFileExtensions().empty());

    const auto path = fixture("2ch-44100Hz-16bit-noise.wav");
    const auto first = provider.makeDecoder(path, 0);
    const auto second = provider.makeDecoder(path, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->info().codecName, "PCM");
    PCMBuffer buffer(2, 10);
    // Advances the first decoder only; if the two shared a file position, the second would start
    // at frame 10.
    first->read(buffer, 10);
    EXPECT_EQ(second->read(buffer, 10), 10); // positions are independent
    // The decoder's own error comes through the provider unchanged.
    expectTonaroError([&] { provider.makeDecoder(path, 1); }, TonaroError::invalidStream(1, 1));
}

} // namespace
