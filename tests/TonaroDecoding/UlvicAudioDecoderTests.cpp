/*
 * Exercises UlvicAudioDecoder from two sides. Real files, made once for the suite from a synthetic
 * sweep or from DSD sines, check the reported facts, the decoded samples, seeking and the errors
 * of damaged input. A scripted library decoder, handed to the constructor as its third argument,
 * replaces the real codec where a test needs an exact format, length, short read or failure; the
 * file on disk then supplies only its name, size and metadata. Scripted samples are computed from
 * frame and channel, so a test can recompute what each position must hold.
 */
#include "TonaroDecoding/DefaultProviders.h"
#include "TonaroDecoding/UlvicAudioDecoder.h"
#include "TonaroDomain/TonaroError.h"

#include "UlvicAudio/PCMDecoder.h"
#include "UlvicAudio/UlvicError.h"

#include "support/AudioFixtures.h"
#include "support/DSDFixtures.h"
#include "support/EncodedFixtures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <memory>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <functional>

using namespace tonaro;
using tonaro::testing::TemporaryDirectory;

namespace {

// A library decoder with a chosen format and abilities. Frame i of channel c holds sampleAt(i, c), a multiple
// of 1/128 so that it is exact in every sample format.
class ScriptedDecoder : public ulvic::PCMDecoder {
  public:
    // The defaults describe a seekable, lossy, planar float stereo stream of 1000 frames that
    // raises no errors, so a test sets only the fields it is about. `totalFrames` is what decode()
    // can deliver and `reportedLength` what is claimed, and they are independent: a script may
    // claim 88200 frames and hold 1000.
    struct Script {
        ulvic::ProcessingFormat format{ulvic::SampleFormat::float32, false, 44100.0, 2};
        int64_t totalFrames = 1000;
        int64_t reportedLength = 1000; // what frameLength() says (below 1: unknown)
        bool lossless = false;
        bool seekable = true;
        int64_t framesPerCall = INT64_MAX;
        bool failOpen = false;
        std::optional<std::string> decodeError;
        std::optional<std::string> seekError;
    };
    // Shared with the test, because the decoder under test takes ownership of the scripted one and
    // destroys it; the record must survive that.
    struct Log {
        int decodeCalls = 0;
        bool closed = false;
    };

    static float sampleAt(int64_t frame, int channel) {
        // For frames from 0 up the remainder runs from 0 to 199, so values lie between -100/128
        // and 99/128 and stay short of full scale. Frame 3 of channel 1 gives 21 + 31 = 52, then
        // -48/128 = -0.375.
        return static_cast<float>((frame * 7 + channel * 31) % 200 - 100) / 128.0f;
    }

    ScriptedDecoder(Script script, std::shared_ptr<Log> log)
        : script_(std::move(script)), log_(std::move(log)) {}

    void open() override {
        if (script_.failOpen)
            throw ulvic::Error("scripted open failure");
        open_ = true;
    }
    void close() override {
        open_ = false;
        log_->closed = true;
    }
    bool isOpen() const override { return open_; }
    ulvic::ProcessingFormat processingFormat() const override { return script_.format; }
    int64_t frameLength() const override { return script_.reportedLength; }
    bool isLossless() const override { return script_.lossless; }
    bool supportsSeeking() const override { return script_.seekable; }
    void seekToFrame(int64_t frame) override {
        if (script_.seekError)
            throw ulvic::Error(*script_.seekError);
        // Stopping at the end keeps the remaining count in decode() from going below zero, so a
        // seek past the end makes the next decode deliver nothing.
        position_ = std::min(frame, script_.totalFrames);
    }
    void decode(ulvic::AudioBuffer& buffer, int64_t frames) override {
        ++log_->decodeCalls;
        if (script_.decodeError)
            throw ulvic::Error(*script_.decodeError);
        // The smallest limit wins: a request for 500 frames with `framesPerCall` at 64 yields 64,
        // and with 10 frames left it yields 10.
        const auto count =
            std::min({frames, buffer.capacity(), script_.framesPerCall, script_.totalFrames - position_});
        const auto& format = script_.format;
        for (int64_t i = 0; i < count; ++i)
            for (int c = 0; c < format.channelCount; ++c) {
                const float value = sampleAt(position_ + i, c);
                // Interleaved samples all share plane 0: in stereo, frame 3 of channel 1 sits at
                // index 3 × 2 + 1 = 7. Planar samples use one plane per channel, indexed by frame.
                const auto index = format.interleaved ? i * format.channelCount + c : i;
                const int plane = format.interleaved ? 0 : c;
                switch (format.sampleFormat) {
                case ulvic::SampleFormat::float32:
                    buffer.floatPlane(plane)[index] = value;
                    break;
                case ulvic::SampleFormat::int16:
                    buffer.int16Plane(plane)[index] = static_cast<int16_t>(value * 32768.0f);
                    break;
                case ulvic::SampleFormat::int32:
                    // Scaling by 2^31 is exact for multiples of 1/128 and stays within range
                    // because values are below 1.0: -0.375 becomes -805306368 here and -12288 in
                    // the 16-bit case.
                    buffer.int32Plane(plane)[index] = static_cast<int32_t>(value * 2147483648.0);
                    break;
                }
            }
        position_ += std::max<int64_t>(count, 0);
        buffer.setFrameLength(count);
    }

  private:
    Script script_;
    std::shared_ptr<Log> log_;
    bool open_ = false;
    int64_t position_ = 0;
};

std::unique_ptr<ulvic::PCMDecoder> scripted(ScriptedDecoder::Script script,
                                            std::shared_ptr<ScriptedDecoder::Log> log = nullptr) {
    // A caller that does not inspect the log still gets one, since decode() and close() write to
    // it unconditionally.
    return std::make_unique<ScriptedDecoder>(std::move(script),
                                             log ? log : std::make_shared<ScriptedDecoder::Log>());
}

// Runs the operation and hands back the TonaroError it throws, so tests can compare whole error
// values. When nothing is thrown, the failure is recorded without stopping the test and the value
// returned only satisfies the signature; other exception types pass through to GoogleTest.
template <typename Operation> TonaroError errorOf(Operation operation) {
    try {
        operation();
    } catch (const TonaroError& error) {
        return error;
    }
    ADD_FAILURE() << "no TonaroError";
    return TonaroError::noAudioStreams();
}

// Encoded fixtures of a 1 s sweep, made once for the whole suite.
class UlvicAudioDecoderTest : public ::testing::Test {
  protected:
    // GoogleTest runs this once before the first test of the suite. The WAV sources must be
    // written before the encoders that read them, and `source44` is kept in memory so that the
    // lossless test can compare against it.
    static void SetUpTestSuite() {
        directory = std::make_unique<TemporaryDirectory>();
        source44 = tonaro::testing::sweepSignal(44100, 1.0);
        tonaro::testing::writeWav16(*directory / "44.wav", source44);
        tonaro::testing::writeWav16(*directory / "48.wav", tonaro::testing::sweepSignal(48000, 1.0));
        tonaro::testing::writeWav16(*directory / "16.wav", tonaro::testing::sweepSignal(16000, 1.0, 1));
        const auto in44 = (*directory / "44.wav").string();
        using tonaro::testing::runEncoder;
        runEncoder({"wavpack", "-q", "-y", in44, "-o", (*directory / "2ch-44100Hz-16bit.wv").string()});
        // A hybrid WavPack file without its correction file is lossy, which is why the facts below
        // expect it to be reported so.
        runEncoder(
            {"wavpack", "-q", "-y", "-b320", in44, "-o", (*directory / "2ch-44100Hz-hybrid.wv").string()});
        runEncoder({"mpcenc", "--silent", "--overwrite", in44, (*directory / "2ch-44100Hz.mpc").string()});
        runEncoder({"opusenc", "--quiet", (*directory / "48.wav").string(),
                    (*directory / "2ch-48000Hz.opus").string()});
        runEncoder({"oggenc", "-Q", "-o", (*directory / "2ch-44100Hz-vorbis.ogg").string(), in44});
        runEncoder({"speexenc", "--quiet", "-w", (*directory / "16.wav").string(),
                    (*directory / "1ch-16000Hz.spx").string()});
        tonaro::testing::generateWithFFmpeg({"-i", in44, "-c:a", "flac", "-f", "ogg"},
                                            *directory / "2ch-44100Hz-flac.oga");
        // 88200 bytes hold 705600 one-bit samples, 0.25 s at 2822400 Hz. Decoded at 352800 Hz they
        // become 88200 frames, one for each byte of a channel.
        const std::vector<tonaro::testing::DSDChannel> dsd{
            tonaro::testing::sigmaDeltaModulate(tonaro::testing::sineSignal(1000, 0.5), 2822400, 88200),
            tonaro::testing::sigmaDeltaModulate(tonaro::testing::sineSignal(2000, 0.5), 2822400, 88200)};
        tonaro::testing::writeBytes(*directory / "2ch-dsd64.dsf", tonaro::testing::dsfBytes(dsd, 2822400));
        tonaro::testing::writeBytes(*directory / "2ch-dsd64.dff", tonaro::testing::dsdiffBytes(dsd, 2822400));
        // A file for the scripted library decoders: only its existence and size matter.
        tonaro::testing::writeBytes(*directory / "unknown.raw", std::string(1000, 'x'));
    }
    static void TearDownTestSuite() { directory.reset(); }
    static std::filesystem::path fixture(const std::string& name) { return *directory / name; }

    static inline std::unique_ptr<TemporaryDirectory> directory;
    static inline tonaro::testing::TestSignal source44;
};

// What info() and usesConverter() must return for one fixture. `bitsPerSample` is empty for the
// lossy files and also for DSD, which is lossless but has no metadata to supply the figure.
struct FactsCase {
    std::string fileName;
    std::string codecName;
    double sampleRate;
    int64_t channelCount;
    int64_t frameCount; // 0: only checked to be positive
    bool isLossless;
    std::optional<int64_t> bitsPerSample;
    bool usesConverter;
};

TEST_F(UlvicAudioDecoderTest, ReportsTheFactsOfEachFormat) {
    const FactsCase cases[] = {
        {"2ch-44100Hz-16bit.wv", "WavPack", 44100, 2, 44100, true, 16, true},
        {"2ch-44100Hz-hybrid.wv", "WavPack", 44100, 2, 44100, false, std::nullopt, true},
        {"2ch-44100Hz.mpc", "Musepack", 44100, 2, 0, false, std::nullopt, true},
        {"2ch-48000Hz.opus", "Opus", 48000, 2, 48000, false, std::nullopt, true},
        {"2ch-44100Hz-vorbis.ogg", "Vorbis", 44100, 2, 44100, false, std::nullopt, false},
        {"1ch-16000Hz.spx", "Speex", 16000, 1, 16000, false, std::nullopt, true},
        {"2ch-dsd64.dsf", "DSD", 352800, 2, 88200, true, std::nullopt, false},
        {"2ch-dsd64.dff", "DSD", 352800, 2, 88200, true, std::nullopt, false},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.fileName);
        const UlvicAudioDecoder decoder(fixture(expected.fileName), 0);
        const auto& info = decoder.info();
        EXPECT_EQ(info.path, fixture(expected.fileName));
        EXPECT_EQ(info.codecName, expected.codecName);
        EXPECT_EQ(info.sampleRate, expected.sampleRate);
        EXPECT_EQ(info.channelCount, expected.channelCount);
        if (expected.frameCount > 0) {
            EXPECT_EQ(info.frameCount, expected.frameCount);
        } else {
            // A zero in the table selects this branch: the encoded length may differ from the
            // one-second source by up to 1152 frames, so 42948 to 45252 passes.
            EXPECT_NEAR(static_cast<double>(info.frameCount), 44100.0, 1152.0);
        }
        EXPECT_EQ(info.isLossless, expected.isLossless);
        EXPECT_EQ(info.bitsPerSample, expected.bitsPerSample);
        EXPECT_EQ(info.streamIndex, 0);
        EXPECT_EQ(info.streamCount, 1);
        EXPECT_TRUE(info.bitrate.has_value());
        EXPECT_EQ(decoder.usesConverter(), expected.usesConverter);
    }
}

TEST_F(UlvicAudioDecoderTest, TakesTheBitRateFromMetadataElseFromTheFileSize) {
    // WavPack: TagLib's whole kbps, times 1000.
    const UlvicAudioDecoder wavPack(fixture("2ch-44100Hz-16bit.wv"), 0);
    ASSERT_TRUE(wavPack.info().bitrate);
    EXPECT_EQ(*wavPack.info().bitrate % 1000, 0);
    EXPECT_GT(*wavPack.info().bitrate, 100000);
    // DSD has no metadata reader: file size × 8 ÷ 0.25 s.
    const UlvicAudioDecoder dsd(fixture("2ch-dsd64.dsf"), 0);
    const auto size = static_cast<double>(std::filesystem::file_size(fixture("2ch-dsd64.dsf")));
    EXPECT_EQ(dsd.info().bitrate, std::llround(size * 8.0 / 0.25));
}

TEST_F(UlvicAudioDecoderTest, NamesOggCodecsWithoutTheOggPrefix) {
    struct Case {
        std::filesystem::path path;
        std::string codecName;
    };
    const auto garbage = fixture("no-metadata.ogg");
    tonaro::testing::writeBytes(garbage, "not an Ogg file");
    const Case cases[] = {
        {fixture("2ch-44100Hz-vorbis.ogg"), "Vorbis"}, // metadata says "Ogg Vorbis"
        {fixture("2ch-44100Hz-flac.oga"), "FLAC"},     // metadata says "Ogg FLAC"
        {garbage, "Vorbis"},                           // no metadata
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.path.filename().string());
        const UlvicAudioDecoder decoder(expected.path, 0, scripted({}));
        EXPECT_EQ(decoder.info().codecName, expected.codecName);
    }
}

// Each file holds one byte, so no metadata can help and the name comes from the extension.
// `a.OPUS` shows that case is ignored, `mpp` and `mp+` both map to Musepack, and an unlisted
// extension such as `xyz` comes back in capitals.
TEST_F(UlvicAudioDecoderTest, NamesCodecsByExtensionFirstAndElseByMetadataOrTheExtension) {
    const std::pair<std::string, std::string> cases[] = {
        {"a.ape", "APE"},      {"a.tta", "TTA"},      {"a.shn", "Shorten"},
        {"a.mpp", "Musepack"}, {"a.mp+", "Musepack"}, {"a.spx", "Speex"},
        {"a.OPUS", "Opus"},    {"a.xyz", "XYZ"},      {"a.dsf", "DSD"},
    };
    for (const auto& [name, codecName] : cases) {
        SCOPED_TRACE(name);
        tonaro::testing::writeBytes(fixture(name), "x");
        const UlvicAudioDecoder decoder(fixture(name), 0, scripted({}));
        EXPECT_EQ(decoder.info().codecName, codecName);
    }
    // Without an extension and without metadata there is nothing to name the codec by.
    // extension).
    tonaro::testing::writeBytes(fixture("noextension"), "x");
    EXPECT_EQ(UlvicAudioDecoder(fixture("noextension"), 0, scripted({})).info().codecName, "");
}

TEST_F(UlvicAudioDecoderTest, FailsWithTheErrorOfEachOpeningFault) {
    const auto wavPack = fixture("2ch-44100Hz-16bit.wv");
    EXPECT_EQ(errorOf([&] { UlvicAudioDecoder(wavPack, 1); }), TonaroError::invalidStream(1, 1));
    EXPECT_EQ(errorOf([&] { UlvicAudioDecoder(wavPack, 1); }).message(), "La pista 2 no existe (hay 1).");
    // Index 1 is out of range here as well, yet the missing file is what gets reported: existence
    // takes precedence over the track number.
    EXPECT_EQ(errorOf([&] { UlvicAudioDecoder(fixture("missing.wv"), 1); }),
              TonaroError::fileNotFound(fixture("missing.wv")));

    // The extension appears in the error in capitals, as `DSF` for `empty.dsf` below, and as `?`
    // when the name has none.
    tonaro::testing::writeBytes(fixture("garbage.WV"), "this is no WavPack");
    EXPECT_EQ(errorOf([&] { UlvicAudioDecoder(fixture("garbage.WV"), 0); }),
              TonaroError::unsupportedFormat("WV"));
    tonaro::testing::writeBytes(fixture("garbage"), "no extension");
    EXPECT_EQ(errorOf([&] { UlvicAudioDecoder(fixture("garbage"), 0); }),
              TonaroError::unsupportedFormat("?"));
    tonaro::testing::writeBytes(fixture("empty.dsf"), "");
    EXPECT_EQ(errorOf([&] { UlvicAudioDecoder(fixture("empty.dsf"), 0); }),
              TonaroError::unsupportedFormat("DSF"));
    ScriptedDecoder::Script failing;
    failing.failOpen = true;
    EXPECT_EQ(errorOf([&] { UlvicAudioDecoder(fixture("garbage.WV"), 0, scripted(failing)); }),
              TonaroError::unsupportedFormat("WV"));

    ScriptedDecoder::Script silent;
    silent.format.channelCount = 0;
    EXPECT_EQ(errorOf([&] { UlvicAudioDecoder(fixture("garbage.WV"), 0, scripted(silent)); }),
              TonaroError::noAudioStreams());
    // Restores two channels so that the zero sample rate alone causes the refusal; no channels or
    // no rate each count as having no audio stream.
    silent.format = {ulvic::SampleFormat::float32, false, 0.0, 2};
    EXPECT_EQ(errorOf([&] { UlvicAudioDecoder(fixture("garbage.WV"), 0, scripted(silent)); }),
              TonaroError::noAudioStreams());
}

// Opening a named pipe for reading normally blocks until something opens it for writing. Nothing
// does here, so a decoder that opened the pipe that way before checking the file type would hang
// the test rather than fail it. The DSD and WavPack extensions are both tried, and a folder must
// be refused likewise.
TEST_F(UlvicAudioDecoderTest, RefusesNamedPipesAndFoldersWithoutWaitingOnThem) {
    const auto pipe = fixture("pipe.dsf");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(errorOf([&] { UlvicAudioDecoder(pipe, 0); }), TonaroError::unsupportedFormat("DSF"));
    const auto otherPipe = fixture("pipe.wv");
    ASSERT_EQ(mkfifo(otherPipe.c_str(), 0600), 0);
    EXPECT_EQ(errorOf([&] { UlvicAudioDecoder(otherPipe, 0); }), TonaroError::unsupportedFormat("WV"));
    std::filesystem::create_directory(fixture("folder.ogg"));
    EXPECT_EQ(errorOf([&] { UlvicAudioDecoder(fixture("folder.ogg"), 0); }),
              TonaroError::unsupportedFormat("OGG"));
}

TEST_F(UlvicAudioDecoderTest, FallsBackToMetadataForTheFrameCountAndToAbsentWithoutEither) {
    ScriptedDecoder::Script unknownLength;
    unknownLength.reportedLength = 0;
    // The WavPack file's metadata knows 44100 frames.
    const UlvicAudioDecoder withMetadata(fixture("2ch-44100Hz-16bit.wv"), 0, scripted(unknownLength));
    EXPECT_EQ(withMetadata.info().frameCount, 44100);

    unknownLength.reportedLength = -1;
    tonaro::testing::writeBytes(fixture("unknown.raw"), std::string(1000, 'x'));
    const UlvicAudioDecoder without(fixture("unknown.raw"), 0, scripted(unknownLength));
    EXPECT_EQ(without.info().frameCount, 0);
    // With no length there is no duration to divide the file size by, so the rate stays empty
    // instead of becoming zero or infinite.
    EXPECT_FALSE(without.info().bitrate);

    ScriptedDecoder::Script twoSeconds;
    twoSeconds.reportedLength = 88200;
    const UlvicAudioDecoder sized(fixture("unknown.raw"), 0, scripted(twoSeconds));
    EXPECT_EQ(sized.info().bitrate, 4000); // 1000 bytes × 8 ÷ 2 s
}

// Three combinations show that both conditions are needed: lossless with metadata gives 16, the
// same metadata with a lossy decoder gives nothing, and so does a lossless decoder on a file
// without metadata.
TEST_F(UlvicAudioDecoderTest, GivesBitsPerSampleOnlyForLosslessDecodingWithMetadata) {
    ScriptedDecoder::Script lossless;
    lossless.lossless = true;
    EXPECT_EQ(UlvicAudioDecoder(fixture("2ch-44100Hz-16bit.wv"), 0, scripted(lossless)).info().bitsPerSample,
              16);
    EXPECT_FALSE(UlvicAudioDecoder(fixture("2ch-44100Hz-16bit.wv"), 0, scripted({})).info().bitsPerSample);
    EXPECT_FALSE(UlvicAudioDecoder(fixture("unknown.raw"), 0, scripted(lossless)).info().bitsPerSample);
}

// Reads may return fewer frames than asked, so `total` tracks the position in the source and the
// loop ends only on 0. Samples are compared for equality, without tolerance, because the codec is
// lossless. Reading again after the end must return 0 once more and leave the buffer's length at
// 0.
TEST_F(UlvicAudioDecoderTest, DecodesAWholeLosslessFileToTheSourceSamplesThenReportsTheEnd) {
    UlvicAudioDecoder decoder(fixture("2ch-44100Hz-16bit.wv"), 0);
    PCMBuffer buffer(2, 10000);
    int64_t total = 0;
    for (;;) {
        const auto got = decoder.read(buffer, 10000);
        ASSERT_EQ(buffer.frameLength, got);
        if (got == 0)
            break;
        for (int c = 0; c < 2; ++c)
            for (int64_t i = 0; i < got; ++i)
                ASSERT_EQ(buffer.channels[c][i], source44.channels[c][total + i]) << c << " " << total + i;
        total += got;
    }
    EXPECT_EQ(total, decoder.info().frameCount);
    EXPECT_EQ(decoder.read(buffer, 10000), 0);
    EXPECT_EQ(buffer.frameLength, 0);
}

TEST_F(UlvicAudioDecoderTest, DecodesDSDToTheModulatedSignal) {
    UlvicAudioDecoder decoder(fixture("2ch-dsd64.dff"), 0);
    PCMBuffer buffer(2, 88200);
    ASSERT_EQ(decoder.read(buffer, 88200), 88200);
    // The 1 kHz sine at 0.5 is back in time: sample k lies at k / 352800 s.
    double worst = 0.0;
    // Skips 1000 frames at the start and 1200 at the end, and compares the 1 kHz channel alone;
    // one period spans 352.8 samples at this rate.
    for (int64_t k = 1000; k < 87000; ++k)
        worst = std::max(worst, std::abs(buffer.channels[0][k] -
                                         0.5 * std::sin(2.0 * std::numbers::pi * 1000.0 * k / 352800.0)));
    // The modulator's shaped noise above the audio band stays in the PCM; it is far below full scale.
    EXPECT_LT(worst, 0.05);
}

// Planar float is the one layout that bypasses the converter; interleaving alone is enough to need
// it. The scripted values survive the integer formats exactly, so all five layouts must give
// identical floats.
TEST_F(UlvicAudioDecoderTest, ConvertsOnlyWhatIsNotAlreadyPlanarFloat) {
    const ulvic::ProcessingFormat formats[] = {
        {ulvic::SampleFormat::float32, false, 48000.0, 2}, {ulvic::SampleFormat::float32, true, 48000.0, 2},
        {ulvic::SampleFormat::int16, true, 48000.0, 2},    {ulvic::SampleFormat::int32, true, 48000.0, 2},
        {ulvic::SampleFormat::int16, false, 48000.0, 2},
    };
    for (const auto& format : formats) {
        SCOPED_TRACE(format.description());
        ScriptedDecoder::Script script;
        script.format = format;
        UlvicAudioDecoder decoder(fixture("unknown.raw"), 0, scripted(script));
        EXPECT_EQ(decoder.usesConverter(),
                  format.sampleFormat != ulvic::SampleFormat::float32 || format.interleaved);
        PCMBuffer buffer(2, 300);
        ASSERT_EQ(decoder.read(buffer, 300), 300);
        for (int c = 0; c < 2; ++c)
            for (int64_t i = 0; i < 300; ++i)
                ASSERT_EQ(buffer.channels[c][i], ScriptedDecoder::sampleAt(i, c)) << c << " " << i;
    }
}

// A short library result is passed on rather than topped up with further calls: asking for 500
// frames yields 64. Callers therefore have to loop until 0. Both values of `interleaved` are tried
// so that reading with and without the converter obeys the same rule.
TEST_F(UlvicAudioDecoderTest, MakesExactlyOneLibraryCallPerReadAndReturnsWhatItGave) {
    for (const bool interleaved : {false, true}) {
        ScriptedDecoder::Script script;
        script.format.interleaved = interleaved;
        script.framesPerCall = 64;
        auto log = std::make_shared<ScriptedDecoder::Log>();
        UlvicAudioDecoder decoder(fixture("unknown.raw"), 0, scripted(script, log));
        PCMBuffer buffer(2, 500);
        EXPECT_EQ(decoder.read(buffer, 500), 64);
        EXPECT_EQ(log->decodeCalls, 1);
        EXPECT_EQ(decoder.read(buffer, 500), 64);
        EXPECT_EQ(buffer.channels[0][0], ScriptedDecoder::sampleAt(64, 0));
        EXPECT_EQ(log->decodeCalls, 2);
    }
}

TEST_F(UlvicAudioDecoderTest, ReadsNothingForZeroOrNegativeCountsWithoutConsumingFrames) {
    auto log = std::make_shared<ScriptedDecoder::Log>();
    UlvicAudioDecoder decoder(fixture("unknown.raw"), 0, scripted({}, log));
    PCMBuffer buffer(2, 100);
    buffer.frameLength = 50;
    EXPECT_EQ(decoder.read(buffer, 0), 0);
    EXPECT_EQ(buffer.frameLength, 0);
    EXPECT_EQ(decoder.read(buffer, -3), 0);
    PCMBuffer empty(2, 0);
    EXPECT_EQ(decoder.read(empty, 100), 0);
    EXPECT_EQ(log->decodeCalls, 0);
    // maxFrames beyond the capacity is cut to the capacity.
    EXPECT_EQ(decoder.read(buffer, 1000), 100);
    // The first frame delivered is frame 0, so the empty reads before it consumed nothing; channel
    // 1 there holds (31 - 100) / 128 = -69/128.
    EXPECT_EQ(buffer.channels[1][0], ScriptedDecoder::sampleAt(0, 1));
}

// The stream has two channels. A one-channel buffer receives the first, without mixing, and a
// three-channel buffer keeps whatever its third channel held before. The marker 7.0 cannot come
// from the script, whose values stay below 1 in magnitude. Each block makes a new decoder so that
// both start at frame 0.
TEST_F(UlvicAudioDecoderTest, WritesOnlyTheChannelsBothSidesHave) {
    ScriptedDecoder::Script script;
    script.format.interleaved = true;
    {
        UlvicAudioDecoder decoder(fixture("unknown.raw"), 0, scripted(script));
        PCMBuffer mono(1, 10);
        EXPECT_EQ(decoder.read(mono, 10), 10);
        EXPECT_EQ(mono.channels[0][3], ScriptedDecoder::sampleAt(3, 0));
    }
    {
        UlvicAudioDecoder decoder(fixture("unknown.raw"), 0, scripted(script));
        PCMBuffer wide(3, 10);
        std::fill(wide.channels[2].begin(), wide.channels[2].end(), 7.0f);
        EXPECT_EQ(decoder.read(wide, 10), 10);
        EXPECT_EQ(wide.channels[1][3], ScriptedDecoder::sampleAt(3, 1));
        EXPECT_EQ(wide.channels[2][3], 7.0f);
    }
}

TEST_F(UlvicAudioDecoderTest, ReportsLibraryFailuresAsDecodingFailed) {
    ScriptedDecoder::Script script;
    script.decodeError = "bad block";
    for (const bool interleaved : {false, true}) {
        script.format.interleaved = interleaved;
        UlvicAudioDecoder decoder(fixture("unknown.raw"), 0, scripted(script));
        PCMBuffer buffer(2, 10);
        EXPECT_EQ(errorOf([&] { decoder.read(buffer, 10); }),
                  TonaroError::decodingFailed("los datos de audio están dañados (bad block)"));
    }
    ScriptedDecoder::Script seekFailure;
    seekFailure.seekError = "no index";
    UlvicAudioDecoder decoder(fixture("unknown.raw"), 0, scripted(seekFailure));
    EXPECT_EQ(errorOf([&] { decoder.seek(10); }),
              TonaroError::decodingFailed("no se pudo saltar dentro del archivo (no index)"));
}

// The refusal comes from supportsSeeking() alone: the script has no seek error, so a call to
// seekToFrame() would have succeeded. message() puts a general prefix before the text given to
// decodingFailed.
TEST_F(UlvicAudioDecoderTest, RefusesToSeekWhereTheFormatCannot) {
    ScriptedDecoder::Script script;
    script.seekable = false;
    UlvicAudioDecoder decoder(fixture("unknown.raw"), 0, scripted(script));
    const auto error = errorOf([&] { decoder.seek(10); });
    EXPECT_EQ(error, TonaroError::decodingFailed("El formato no permite saltar dentro del archivo"));
    EXPECT_EQ(error.message(),
              "No se pudo decodificar el audio: El formato no permite saltar dentro del archivo");
}

TEST_F(UlvicAudioDecoderTest, SeeksRealFilesClampingNegativeTargetsAndEndingBeyondTheEnd) {
    for (const std::string name :
         {"2ch-44100Hz-16bit.wv", "2ch-dsd64.dsf", "1ch-16000Hz.spx", "2ch-48000Hz.opus"}) {
        SCOPED_TRACE(name);
        UlvicAudioDecoder decoder(fixture(name), 0);
        const auto channels = decoder.info().channelCount;
        PCMBuffer first(channels, 500), again(channels, 500);
        ASSERT_GT(decoder.read(first, 500), 0);
        decoder.read(again, 500);
        // A negative target is treated as frame 0, so the next read must repeat the first one, in
        // length as well as in samples. The read just before moved the position on, so this seek
        // really has to go back.
        decoder.seek(-5);
        ASSERT_EQ(decoder.read(again, 500), first.frameLength);
        for (int64_t i = 0; i < first.frameLength; ++i)
            ASSERT_NEAR(again.channels[0][i], first.channels[0][i], 1e-6) << i;
        decoder.seek(decoder.info().frameCount + 1000);
        EXPECT_EQ(decoder.read(again, 500), 0);
        EXPECT_EQ(decoder.read(again, 500), 0);
        // Going back from the end must work too. The reads are summed because the last 10 frames
        // may arrive in more than one piece.
        decoder.seek(decoder.info().frameCount - 10);
        int64_t tail = 0;
        while (const auto got = decoder.read(again, 500))
            tail += got;
        EXPECT_EQ(tail, 10);
    }
}

// A file cut short whose header still promises the whole length fails once the audio runs out, instead of
// passing for a complete (shorter) file.
TEST_F(UlvicAudioDecoderTest, FailsWhenAFileEndsBeforeItsDeclaredLength) {
    const auto wavPack = fixture("2ch-44100Hz-16bit.wv");
    const auto cut = fixture("cut-in-half.wv");
    // The header at the front survives the cut, so the file still opens and declares 44100 frames
    // although about half the data is gone.
    tonaro::testing::writeTruncatedCopy(wavPack, cut, std::filesystem::file_size(wavPack) / 2);
    UlvicAudioDecoder decoder(cut, 0);
    EXPECT_EQ(decoder.info().frameCount, 44100);
    PCMBuffer buffer(2, 4096);
    // The loop can end without an exception only if a read returns 0, which would pass the cut
    // file off as complete; errorOf() then reports the failure.
    const auto error = errorOf([&] {
        while (decoder.read(buffer, 4096) > 0) {
        }
    });
    EXPECT_EQ(error.errorCase(), TonaroError::Case::decodingFailed);

    // A DSD file opens with its declared length and fails where its data ends, saying how much was there.
    const auto dsd = fixture("2ch-dsd64.dsf");
    tonaro::testing::writeTruncatedCopy(dsd, fixture("cut.dsf"), std::filesystem::file_size(dsd) / 2);
    UlvicAudioDecoder cutDSD(fixture("cut.dsf"), 0);
    const auto dsdError = errorOf([&] {
        while (cutDSD.read(buffer, 4096) > 0) {
        }
    });
    EXPECT_EQ(dsdError.errorCase(), TonaroError::Case::decodingFailed);
    EXPECT_TRUE(dsdError.text().starts_with("el audio termina en ")) << dsdError.text();
}

TEST_F(UlvicAudioDecoderTest, ClosesTheLibraryDecoderWhenDestroyed) {
    // The inner braces end the decoder's life before the check; the test's own reference keeps the
    // log alive to be read.
    auto log = std::make_shared<ScriptedDecoder::Log>();
    { UlvicAudioDecoder decoder(fixture("unknown.raw"), 0, scripted({}, log)); }
    EXPECT_TRUE(log->closed);
}

// A plain TEST, since it needs none of the encoded files. The set is compared whole, so an
// extension added to or removed from the provider must be changed here too.
TEST(UlvicProvider, OffersTheLibrarysPCMAndDSDExtensionsUnderItsName) {
    const auto held = ulvicProvider();
    const AudioDecoderProviding& provider = *held;
    EXPECT_EQ(provider.name(), "UlvicAudioEngine");
    EXPECT_EQ(provider.supportedFileExtensions(),
              (std::set<std::string>{"wv", "mpc", "mpp", "mp+", "opus", "ogg", "oga", "spx", "dsf", "dff"}));
    EXPECT_TRUE(provider.preferredFileExtensions().empty());
    EXPECT_EQ(errorOf([&] { provider.makeDecoder("/nonexistent/a.wv", 0); }),
              TonaroError::fileNotFound("/nonexistent/a.wv"));
}

// Goes through the interfaces alone, from provider to decoder to samples, to show that the
// returned object is open and ready to read without a further call.
TEST_F(UlvicAudioDecoderTest, ProviderMakesAWorkingDecoder) {
    const auto held = ulvicProvider();
    const AudioDecoderProviding& provider = *held;
    const auto decoder = provider.makeDecoder(fixture("2ch-44100Hz-vorbis.ogg"), 0);
    EXPECT_EQ(decoder->info().codecName, "Vorbis");
    PCMBuffer buffer(2, 1000);
    EXPECT_GT(decoder->read(buffer, 1000), 0);
}

} // namespace
