/*
 * Encodes a generated signal with each codec's command-line encoder and decodes the file with the
 * PCM decoder that the factory picks for its name. One parameterised fixture runs the same tests
 * on every row of codecCases, and the row carries the expected format, thresholds and tolerances.
 * SetUp makes a new encoded file for each test, so the encoder programs have to be installed.
 * Tests that compare samples collect the whole stream through checks::decodeToEnd and hold it
 * against the source or against an earlier pass. A last, separate test covers the factory's choice
 * by extension.
 */
#include "UlvicAudio/DecoderFactory.h"
#include "UlvicAudio/UlvicError.h"

#include "DecodeAll.h"
#include "support/EncodedFixtures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ulvic;
using tonaro::testing::TemporaryDirectory;
using tonaro::testing::TestSignal;

namespace {

// Rows of codecCases are filled by position, so a field inserted in the middle shifts the values
// after it. New fields belong at the end with a default.
struct CodecCase {
    std::string name;
    std::string fileName;
    int sourceRate;
    // Turns the source and output paths into the encoder's argument list. Each row sets the order
    // itself: the oggenc row, for one, names the output before the source.
    std::function<std::vector<std::string>(const std::string& source, const std::string& output)> encoder;
    SampleFormat sampleFormat;
    bool interleaved;
    bool lossless;
    // Lossy codecs: the least correlation with the source expected at lag 0 on every channel.
    double minimumCorrelation;
    // After a seek, lossy decoders that restart their state converge to the through-decoded samples.
    double seekTolerance = 1e-6;
    int channelCount = 2;
};

// GoogleTest prints the parameter of a failing test through this operator; without it the output
// would be a dump of the struct's bytes.
std::ostream& operator<<(std::ostream& stream, const CodecCase& codec) {
    return stream << codec.name;
}

const CodecCase codecCases[] = {
    {"WavPackLossless", "2ch-44100Hz-16bit.wv", 44100,
     [](auto& in, auto& out) { return std::vector<std::string>{"wavpack", "-q", "-y", in, "-o", out}; },
     SampleFormat::int32, true, true, 1.0},
    {"WavPackHybrid", "2ch-44100Hz-hybrid-320kbps.wv", 44100,
     [](auto& in, auto& out) {
         return std::vector<std::string>{"wavpack", "-q", "-y", "-b320", in, "-o", out};
     },
     SampleFormat::int32, true, false, 0.999},
    {"Musepack", "2ch-44100Hz.mpc", 44100,
     [](auto& in, auto& out) {
         return std::vector<std::string>{"mpcenc", "--silent", "--overwrite", in, out};
     },
     SampleFormat::float32, true, false, 0.99},
    {"Opus", "2ch-48000Hz.opus", 48000,
     [](auto& in, auto& out) {
         return std::vector<std::string>{"opusenc", "--quiet", in, out};
     },
     SampleFormat::float32, true, false, 0.99, 0.05},
    {"Vorbis", "2ch-44100Hz.ogg", 44100,
     [](auto& in, auto& out) {
         return std::vector<std::string>{"oggenc", "-Q", "-o", out, in};
     },
     SampleFormat::float32, false, false, 0.99},
    // Mono: Speex stereo is intensity stereo, which does not keep each channel's waveform.
    {"Speex", "1ch-16000Hz-wideband.spx", 16000,
     [](auto& in, auto& out) {
         // The tolerance in this row is the default written out, needed only because channelCount
         // comes after it and cannot be reached by position otherwise.
         return std::vector<std::string>{"speexenc", "--quiet", "-w", in, out};
     },
     SampleFormat::int16, true, false, 0.9, 1e-6, 1},
    {"SpeexNarrowband", "1ch-8000Hz-narrowband.spx", 8000,
     [](auto& in, auto& out) {
         return std::vector<std::string>{"speexenc", "--quiet", "-n", in, out};
     },
     SampleFormat::int16, true, false, 0.8, 1e-6, 1},
    {"SpeexUltraWideband", "1ch-32000Hz-ultrawideband.spx", 32000,
     [](auto& in, auto& out) {
         return std::vector<std::string>{"speexenc", "--quiet", "-u", in, out};
     },
     SampleFormat::int16, true, false, 0.9, 1e-6, 1},
};

class CodecDecoderTest : public ::testing::TestWithParam<CodecCase> {
  protected:
    // Runs before each test. The WAV has to be on disk before the encoder starts, and the encoded
    // file's name has to end in the codec's extension, since makePCMDecoder chooses by it.
    void SetUp() override {
        const auto& codec = GetParam();
        source = tonaro::testing::sweepSignal(codec.sourceRate, 1.0, codec.channelCount);
        const auto wav = directory / "source.wav";
        tonaro::testing::writeWav16(wav, source);
        path = directory / codec.fileName;
        tonaro::testing::runEncoder(codec.encoder(wav.string(), path.string()));
    }

    TemporaryDirectory directory;
    TestSignal source;
    std::filesystem::path path;
};

TEST_P(CodecDecoderTest, ReportsItsProcessingFormatLengthAndAbilities) {
    const auto& codec = GetParam();
    auto decoder = makePCMDecoder(path);
    decoder->open();
    const auto format = decoder->processingFormat();
    EXPECT_EQ(format.sampleFormat, codec.sampleFormat);
    EXPECT_EQ(format.interleaved, codec.interleaved);
    EXPECT_EQ(format.sampleRate, codec.sourceRate);
    EXPECT_EQ(format.channelCount, codec.channelCount);
    EXPECT_EQ(decoder->isLossless(), codec.lossless);
    EXPECT_TRUE(decoder->supportsSeeking());
    // Musepack counts whole frames only, so its length may differ from the source by less than one frame.
    EXPECT_NEAR(static_cast<double>(decoder->frameLength()), static_cast<double>(source.frameCount()),
                codec.name == "Musepack" ? 1152 : 0);
}

TEST_P(CodecDecoderTest, DecodesTheSourceSignalTimeAligned) {
    const auto& codec = GetParam();
    auto decoder = makePCMDecoder(path);
    decoder->open();
    const auto decoded = checks::decodeToEnd(*decoder);
    ASSERT_EQ(decoded.size(), source.channels.size());
    // The frame count announced by the decoder and the count it really delivers must agree, for
    // lossy codecs too.
    EXPECT_EQ(static_cast<int64_t>(decoded[0].size()), decoder->frameLength());
    for (std::size_t c = 0; c < decoded.size(); ++c) {
        SCOPED_TRACE("channel " + std::to_string(c));
        if (codec.lossless) {
            // Lengths are asserted first so that the loop cannot index past the source. Samples
            // must then match exactly, which is possible because a 16-bit value fits in the 24
            // significant bits of a float.
            ASSERT_EQ(decoded[c].size(), source.channels[c].size());
            for (std::size_t i = 0; i < decoded[c].size(); ++i)
                ASSERT_EQ(decoded[c][i], source.channels[c][i]) << "frame " << i;
        } else {
            // Frame i of the decoded stream is sample i of the source: no encoder delay left in.
            EXPECT_EQ(checks::bestLag(source.channels[c], decoded[c], 200), 0);
            // A best lag of 0 only says that no other lag fits better; this threshold says how
            // good the fit is, from 0.999 for hybrid WavPack down to 0.8 for narrowband Speex.
            EXPECT_GE(checks::correlationAtLag(source.channels[c], decoded[c], 0), codec.minimumCorrelation);
        }
    }
}

TEST_P(CodecDecoderTest, SeekingDeliversTheSameFramesAsDecodingThrough) {
    auto decoder = makePCMDecoder(path);
    decoder->open();
    const auto whole = checks::decodeToEnd(*decoder);
    // The pass above leaves the decoder at the end, so the first seek already goes backwards. With
    // 44100 frames it goes to 14701. Each target needs at least 2000 frames after it, or the size
    // assertion below fails.
    for (const int64_t target : {decoder->frameLength() / 3 + 1, int64_t{0}, int64_t{777}}) {
        SCOPED_TRACE("seek to " + std::to_string(target));
        decoder->seekToFrame(target);
        const auto part = checks::decodeToEnd(*decoder, 1000, 2000);
        ASSERT_EQ(part[0].size(), 2000u);
        for (std::size_t c = 0; c < part.size(); ++c)
            for (std::size_t i = 0; i < part[c].size(); ++i)
                ASSERT_NEAR(part[c][i], whole[c][static_cast<std::size_t>(target) + i],
                            GetParam().seekTolerance)
                    << "channel " << c << " frame " << i;
    }
}

TEST_P(CodecDecoderTest, SeekingBeyondTheEndLeavesNothingToDecode) {
    auto decoder = makePCMDecoder(path);
    decoder->open();
    // Seeking past the end must not throw; it has to leave the decoder at the end.
    decoder->seekToFrame(decoder->frameLength() + 100000);
    AudioBuffer buffer(decoder->processingFormat(), 4096);
    decoder->decode(buffer, 4096);
    EXPECT_EQ(buffer.frameLength(), 0);
    // Asked a second time because the end has to be a lasting state: a repeated call must give an
    // empty buffer again.
    decoder->decode(buffer, 4096);
    EXPECT_EQ(buffer.frameLength(), 0);
}

// A closed decoder no longer answers for its format, and opening the same object again must start
// from frame 0, since the full length is expected from the second pass.
TEST_P(CodecDecoderTest, ReopensAfterClosing) {
    auto decoder = makePCMDecoder(path);
    decoder->open();
    decoder->close();
    EXPECT_FALSE(decoder->isOpen());
    EXPECT_THROW(decoder->processingFormat(), Error);
    decoder->open();
    const auto decoded = checks::decodeToEnd(*decoder);
    EXPECT_EQ(static_cast<int64_t>(decoded[0].size()), decoder->frameLength());
}

// The row's name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Codecs, CodecDecoderTest, ::testing::ValuesIn(codecCases),
                         [](const auto& info) { return info.param.name; });

TEST(DecoderFactory, ChoosesByExtensionInAnyCase) {
    EXPECT_TRUE(pcmDecoderExtensions().contains("wv"));
    EXPECT_TRUE(pcmDecoderExtensions().contains("mp+"));
    EXPECT_TRUE(dsdDecoderExtensions().contains("dsf"));
    EXPECT_TRUE(dsdDecoderExtensions().contains("dff"));
    // These paths name no real files: the factory decides by extension alone, and the file is
    // first needed at open().
    EXPECT_NO_THROW(makePCMDecoder("/x/Track.WV"));
    EXPECT_NO_THROW(makeDSDDecoder("/x/Track.DFF"));
    // An extension without a decoder, a missing extension and one that belongs to the other
    // factory all throw at creation, not at open().
    EXPECT_THROW(makePCMDecoder("/x/track.flac"), Error);
    EXPECT_THROW(makePCMDecoder("/x/track"), Error);
    EXPECT_THROW(makeDSDDecoder("/x/track.wv"), Error);
}

} // namespace
