#include "TonaroDecoding/DecoderRegistry.h"
#include "TonaroDecoding/DefaultProviders.h"
#include "TonaroDecoding/FFmpegDecoder.h"
#include "TonaroDomain/TonaroError.h"

#include "support/AudioFixtures.h"
#include "support/FileSnapshot.h"
#include "support/Process.h"
#include "support/ReferenceDecode.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace tonaro;
namespace support = tonaro::testing;
namespace fs = std::filesystem;

namespace {

// Fixtures are generated once for the whole suite; names say what is inside.
class FFmpegDecoderTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<support::TemporaryDirectory>();
        const auto& dir = *folder;
        // Two independent noise channels, so a misplaced sample or swapped channel cannot go unnoticed.
        auto withNoise = [](const std::vector<std::string>& encoder) {
            return support::stereoNoiseArguments(3, 44100, 1, encoder);
        };
        support::generateWithFFmpeg(withNoise({"-c:a", "flac", "-sample_fmt", "s32"}),
                                    dir / "2ch-44100Hz-24bit-noise.flac");
        support::generateWithFFmpeg(withNoise({"-c:a", "libmp3lame", "-b:a", "128k"}),
                                    dir / "2ch-44100Hz-128cbr-noise.mp3");
        support::generateWithFFmpeg(withNoise({"-ar", "48000", "-c:a", "libopus", "-b:a", "96k"}),
                                    dir / "2ch-48000Hz-noise.opus");
        // Video, then a mono 44.1 kHz and a stereo 48 kHz audio stream.
        support::generateWithFFmpeg({"-f",   "lavfi", "-i",      "testsrc=size=64x48:rate=10:duration=1",
                                     "-f",   "lavfi", "-i",      support::sineSource(440, 1, 44100),
                                     "-f",   "lavfi", "-i",      support::sineSource(1000, 1, 48000),
                                     "-map", "0:v",   "-map",    "1:a",
                                     "-map", "2:a",   "-c:v",    "mpeg4",
                                     "-c:a", "flac",  "-ac:a:1", "2"},
                                    dir / "video-1ch-44100Hz-2ch-48000Hz.mkv");
        support::generateWithFFmpeg(
            {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-c:v", "mpeg4"},
            dir / "video-only.mkv");
        // 100 ms FLAC blocks at 48 kHz fall on whole milliseconds, so Matroska's timestamps stay
        // sample-exact; the stream starts at 2 s.
        support::generateWithFFmpeg(
            withNoise({"-ar", "48000", "-c:a", "flac", "-frame_size", "4800", "-output_ts_offset", "2"}),
            dir / "2ch-48000Hz-start2s-noise.mka");
        // Written to a pipe, the muxer cannot go back for the duration: no stream or container bit rate.
        auto live = support::runProcess({"sh", "-c",
                                         "ffmpeg -hide_banner -loglevel error -nostdin -f lavfi -i "
                                         "'sine=frequency=440:duration=1' -c:a flac "
                                         "-f matroska pipe:1 > '" +
                                             (dir / "1ch-44100Hz-no-duration.mka").string() + "'"});
        ASSERT_EQ(live.exitStatus, 0) << live.standardError;
        // A stereo MP3 followed by a mono one in the same file, as concatenated downloads are.
        support::generateWithFFmpeg(
            {"-f", "lavfi", "-i", support::sineSource(440, 1, 44100), "-ac", "2", "-c:a", "libmp3lame"},
            dir / "part-2ch.mp3");
        support::generateWithFFmpeg(
            {"-f", "lavfi", "-i", support::sineSource(660, 1, 44100), "-c:a", "libmp3lame"},
            dir / "part-1ch.mp3");
        auto joined = support::runProcess({"sh", "-c",
                                           "cat '" + (dir / "part-2ch.mp3").string() + "' '" +
                                               (dir / "part-1ch.mp3").string() + "' > '" +
                                               (dir / "2ch-then-1ch.mp3").string() + "'"});
        ASSERT_EQ(joined.exitStatus, 0) << joined.standardError;
    }
    static void TearDownTestSuite() { folder.reset(); }

    static fs::path fixture(const std::string& name) { return *folder / name; }

    static std::shared_ptr<AudioDecoding> open(const std::string& name, int64_t streamIndex = 0) {
        return std::make_shared<FFmpegDecoder>(fixture(name), streamIndex);
    }

    // Every frame of the decoder from where it stands, read in blocks of `blockFrames`.
    static std::vector<std::vector<float>> readAll(AudioDecoding& decoder, int64_t blockFrames) {
        const auto channels = decoder.info().channelCount;
        std::vector<std::vector<float>> samples(static_cast<size_t>(channels));
        PCMBuffer buffer(channels, blockFrames);
        while (true) {
            const int64_t count = decoder.read(buffer, blockFrames);
            EXPECT_EQ(buffer.frameLength, std::max<int64_t>(count, 0));
            if (count <= 0)
                break;
            for (size_t c = 0; c < samples.size(); ++c)
                samples[c].insert(samples[c].end(), buffer.channels[c].begin(),
                                  buffer.channels[c].begin() + count);
        }
        return samples;
    }

    static std::optional<TonaroError> openingError(const std::string& name, int64_t streamIndex) {
        try {
            FFmpegDecoder decoder(fixture(name), streamIndex);
        } catch (const TonaroError& error) {
            return error;
        }
        return std::nullopt;
    }

    static inline std::unique_ptr<support::TemporaryDirectory> folder;
};

TEST_F(FFmpegDecoderTest, CountsOnlyAudioStreamsAndOpensTheOneAsked) {
    const std::string name = "video-1ch-44100Hz-2ch-48000Hz.mkv";
    auto first = open(name, 0);
    EXPECT_EQ(first->info().streamCount, 2);
    EXPECT_EQ(first->info().streamIndex, 0);
    EXPECT_EQ(first->info().channelCount, 1);
    EXPECT_EQ(first->info().sampleRate, 44100.0);

    auto second = open(name, 1);
    EXPECT_EQ(second->info().streamCount, 2);
    EXPECT_EQ(second->info().streamIndex, 1);
    EXPECT_EQ(second->info().channelCount, 2);
    EXPECT_EQ(second->info().sampleRate, 48000.0);
    EXPECT_EQ(second->info().codecName, "FLAC");
    // The second stream's own samples come out, not the first stream's or the video's packets.
    auto samples = readAll(*second, 4096);
    auto reference = support::referenceDecode(fixture(name), 1, 2, *folder / "reference.f32");
    EXPECT_EQ(samples, reference);
}

TEST_F(FFmpegDecoderTest, StreamIndexOutsideTheAudioStreamsFails) {
    const std::string name = "video-1ch-44100Hz-2ch-48000Hz.mkv";
    EXPECT_EQ(openingError(name, 2), TonaroError::invalidStream(2, 2));
    EXPECT_EQ(openingError(name, -1), TonaroError::invalidStream(-1, 2));
    EXPECT_EQ(openingError("video-only.mkv", 0), TonaroError::noAudioStreams());
}

TEST_F(FFmpegDecoderTest, ReportsCodecDepthAndLosslessness) {
    auto flac = open("2ch-44100Hz-24bit-noise.flac");
    EXPECT_EQ(flac->info().codecName, "FLAC");
    EXPECT_EQ(flac->info().bitsPerSample, 24);
    EXPECT_TRUE(flac->info().isLossless);
    EXPECT_EQ(flac->info().channelCount, 2);
    EXPECT_EQ(flac->info().sampleRate, 44100.0);
    EXPECT_EQ(flac->info().frameCount, 3 * 44100);
    EXPECT_EQ(flac->info().streamCount, 1);
    EXPECT_EQ(flac->info().path, fixture("2ch-44100Hz-24bit-noise.flac"));

    auto mp3 = open("2ch-44100Hz-128cbr-noise.mp3");
    EXPECT_EQ(mp3->info().codecName, "MP3");
    EXPECT_EQ(mp3->info().bitsPerSample, std::nullopt);
    EXPECT_FALSE(mp3->info().isLossless);
    EXPECT_EQ(mp3->info().bitrate, 128000); // the stream's own rate, not the container's

    EXPECT_EQ(open("2ch-48000Hz-noise.opus")->info().codecName, "Opus");
}

TEST_F(FFmpegDecoderTest, BitRateFallsBackToTheContainerAndIsAbsentWithoutEither) {
    // FLAC streams state no bit rate; the container's is the file's size over its duration.
    const auto path = fixture("2ch-44100Hz-24bit-noise.flac");
    auto flac = open(path.filename().string());
    ASSERT_TRUE(flac->info().bitrate.has_value());
    const double expected = static_cast<double>(fs::file_size(path)) * 8.0 / 3.0;
    EXPECT_NEAR(static_cast<double>(*flac->info().bitrate), expected, expected * 0.02);

    auto live = open("1ch-44100Hz-no-duration.mka");
    EXPECT_EQ(live->info().bitrate, std::nullopt);
    EXPECT_EQ(live->info().frameCount, 0); // unknown
}

// A straight read in odd block sizes gives exactly what an independent decode of the same file gives. The
// Opus stream's first frame is shorter than the rest (pre-skip), so the planes grow after the first block.
TEST_F(FFmpegDecoderTest, StraightReadMatchesAnIndependentDecode) {
    struct Case {
        std::string name;
        int64_t blockFrames;
    };
    for (const auto& [name, blockFrames] :
         {Case{"2ch-44100Hz-24bit-noise.flac", 1000}, Case{"2ch-44100Hz-24bit-noise.flac", 16384},
          Case{"2ch-48000Hz-noise.opus", 100}, Case{"2ch-48000Hz-noise.opus", 7000},
          Case{"2ch-44100Hz-128cbr-noise.mp3", 333}, Case{"2ch-48000Hz-start2s-noise.mka", 4096}}) {
        SCOPED_TRACE(name + " in blocks of " + std::to_string(blockFrames));
        auto decoder = open(name);
        auto samples = readAll(*decoder, blockFrames);
        auto reference = support::referenceDecode(fixture(name), 0, 2, *folder / "reference.f32");
        ASSERT_EQ(samples.size(), reference.size());
        EXPECT_GT(samples[0].size(), 0u);
        EXPECT_EQ(samples[0].size(), reference[0].size());
        EXPECT_TRUE(samples == reference);
    }
}

TEST_F(FFmpegDecoderTest, ReadsAfterTheEndKeepReturningZero) {
    auto decoder = open("2ch-44100Hz-24bit-noise.flac");
    readAll(*decoder, 65536);
    PCMBuffer buffer(2, 1024);
    for (int i = 0; i < 3; ++i) {
        buffer.frameLength = 99;
        EXPECT_EQ(decoder->read(buffer, 1024), 0);
        EXPECT_EQ(buffer.frameLength, 0);
    }
}

TEST_F(FFmpegDecoderTest, ReadHonoursTheSmallerOfLimitAndCapacityAndTheBuffersChannels) {
    auto decoder = open("2ch-44100Hz-24bit-noise.flac");
    PCMBuffer small(2, 500);
    EXPECT_EQ(decoder->read(small, 10000), 500);
    EXPECT_EQ(decoder->read(small, 200), 200);
    EXPECT_EQ(decoder->read(small, 0), 0);

    // A one-channel buffer gets the first channel only and nothing is written past it.
    auto reference =
        support::referenceDecode(fixture("2ch-44100Hz-24bit-noise.flac"), 0, 2, *folder / "r.f32");
    auto fresh = open("2ch-44100Hz-24bit-noise.flac");
    PCMBuffer mono(1, 300);
    ASSERT_EQ(fresh->read(mono, 300), 300);
    EXPECT_TRUE(std::equal(mono.channels[0].begin(), mono.channels[0].end(), reference[0].begin()));
}

// After a seek the first frame delivered is the target itself, also where the demuxer lands packets earlier
// and where the stream does not start at time 0.
TEST_F(FFmpegDecoderTest, SeekIsSampleAccurate) {
    for (const std::string name : {"2ch-44100Hz-24bit-noise.flac", "2ch-48000Hz-start2s-noise.mka"}) {
        SCOPED_TRACE(name);
        auto straight = readAll(*open(name), 8192);
        const auto total = static_cast<int64_t>(straight[0].size());
        ASSERT_GT(total, 100000);
        auto decoder = open(name);
        readAll(*decoder, 8192); // finished: seek must revive it
        for (int64_t target : {int64_t{100000}, int64_t{0}, int64_t{1}, int64_t{4095}, int64_t{4800},
                               int64_t{12345}, total - 10, int64_t{77777}}) {
            SCOPED_TRACE("target " + std::to_string(target));
            decoder->seek(target);
            PCMBuffer buffer(2, 2000);
            const int64_t count = decoder->read(buffer, 2000);
            ASSERT_EQ(count, std::min<int64_t>(2000, total - target));
            for (size_t c = 0; c < 2; ++c)
                EXPECT_TRUE(std::equal(buffer.channels[c].begin(), buffer.channels[c].begin() + count,
                                       straight[c].begin() + target));
        }
        decoder->seek(total + 1000);
        PCMBuffer buffer(2, 100);
        EXPECT_EQ(decoder->read(buffer, 100), 0);
    }
}

// MP3 frames carry encoder delay that the decoder trims; after a seek the samples still line up with a
// straight read once the decoder has warmed up again (bit reservoir and filter bank: a few frames).
TEST_F(FFmpegDecoderTest, SeekInMp3LinesUpWithAStraightRead) {
    const std::string name = "2ch-44100Hz-128cbr-noise.mp3";
    auto straight = readAll(*open(name), 8192);
    auto decoder = open(name);
    for (int64_t target : {int64_t{50000}, int64_t{0}, int64_t{88888}}) {
        SCOPED_TRACE("target " + std::to_string(target));
        decoder->seek(target);
        PCMBuffer buffer(2, 10000);
        ASSERT_EQ(decoder->read(buffer, 10000), 10000);
        const int64_t warmUp = target == 0 ? 0 : 4 * 1152;
        double largest = 0;
        for (size_t c = 0; c < 2; ++c)
            for (int64_t i = warmUp; i < 10000; ++i)
                largest = std::max<double>(largest, std::abs(buffer.channels[c][static_cast<size_t>(i)] -
                                                             straight[c][static_cast<size_t>(target + i)]));
        EXPECT_LT(largest, 1e-4);
    }
}

// A frame with another channel layout than the stream opened with is converted to the opened layout instead
// of being read past its planes.
TEST_F(FFmpegDecoderTest, ChannelCountChangingMidStreamKeepsTheOpenedLayout) {
    auto decoder = open("2ch-then-1ch.mp3");
    EXPECT_EQ(decoder->info().channelCount, 2);
    auto samples = readAll(*decoder, 4096);
    ASSERT_EQ(samples.size(), 2u);
    // Both parts are there: about two seconds in all (each part brings its own encoder delay and padding).
    EXPECT_NEAR(static_cast<double>(samples[0].size()), 2.0 * 44100, 0.1 * 44100);
    // The mono part reaches both output channels.
    const size_t probe = samples[0].size() - 22050;
    double energyLeft = 0, energyRight = 0;
    for (size_t i = probe; i < probe + 4410; ++i) {
        energyLeft += samples[0][i] * samples[0][i];
        energyRight += samples[1][i] * samples[1][i];
    }
    EXPECT_GT(energyLeft, 1.0);
    EXPECT_NEAR(energyLeft, energyRight, energyLeft * 0.01);
}

// Bad input through a registry of this decoder alone: each case gives its error (or, for damaged files, opens
// and reads to a clean end), never crashes or hangs, and leaves the file as it was.
class FFmpegBadInputTest : public ::testing::Test {
  protected:
    support::TemporaryDirectory folder;
    DecoderRegistry registry{{ffmpegProvider()}};

    fs::path goodFlac(const std::string& name) {
        auto path = folder / name;
        support::generateWithFFmpeg({"-f", "lavfi", "-i", support::sineSource(440, 2, 44100), "-c:a", "flac"},
                                    path);
        return path;
    }

    // Opens and reads to the end; the error if either fails.
    std::optional<TonaroError> openAndRead(const fs::path& path) {
        const auto before = support::FileSnapshot::of(path);
        std::optional<TonaroError> failure;
        try {
            auto decoder = registry.makeDecoder(path, 0);
            PCMBuffer buffer(decoder->info().channelCount, 4096);
            int64_t reads = 0;
            while (decoder->read(buffer, 4096) > 0)
                EXPECT_LT(++reads, 100000) << "reading does not end";
        } catch (const TonaroError& error) {
            failure = error;
        }
        EXPECT_TRUE(support::FileSnapshot::of(path) == before) << "the input was modified";
        return failure;
    }
};

TEST_F(FFmpegBadInputTest, MissingPathIsFileNotFound) {
    const auto path = folder / "missing.flac";
    EXPECT_EQ(openAndRead(path), TonaroError::fileNotFound(path));
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(FFmpegBadInputTest, UnreadableInputsAreUnsupported) {
    fs::create_directory(folder / "folder");
    support::writeBytes(folder / "empty.flac", "");
    std::mt19937 generator(42);
    std::string noise(64 * 1024, '\0');
    for (auto& byte : noise)
        byte = static_cast<char>(generator());
    support::writeBytes(folder / "noise.flac", noise);
    struct Case {
        std::string name;
        TonaroError expected;
    };
    for (const auto& [name, expected] :
         {Case{"folder", TonaroError::unreadableFile(folder / "folder", "no es un archivo normal (carpeta)")},
          Case{"empty.flac", TonaroError::unsupportedFormat("FLAC")}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(openAndRead(folder / name), expected);
    }
    // Random bytes may pass FFmpeg's probe by their extension alone; they must then read to a clean end.
    const auto noiseResult = openAndRead(folder / "noise.flac");
    if (noiseResult) {
        EXPECT_TRUE(*noiseResult == TonaroError::unsupportedFormat("FLAC") ||
                    noiseResult->errorCase() == TonaroError::Case::decodingFailed)
            << noiseResult->message();
    }
}

TEST_F(FFmpegBadInputTest, TruncatedFilesOpenAndEndCleanlyOrFail) {
    const auto flac = goodFlac("whole.flac");
    const auto mp3 = folder / "whole.mp3";
    support::generateWithFFmpeg(
        {"-f", "lavfi", "-i", support::sineSource(440, 2, 44100), "-c:a", "libmp3lame"}, mp3);
    for (const auto& [source, bytes] : {std::pair{flac, size_t{60}}, std::pair{flac, size_t{5000}},
                                        std::pair{flac, fs::file_size(flac) / 2}, std::pair{mp3, size_t{300}},
                                        std::pair{mp3, fs::file_size(mp3) / 2}}) {
        const auto truncated = folder / ("cut-" + std::to_string(bytes) + source.extension().string());
        support::writeTruncatedCopy(source, truncated, bytes);
        SCOPED_TRACE(truncated.filename().string());
        auto failure = openAndRead(truncated);
        if (failure) {
            EXPECT_NE(failure->errorCase(), TonaroError::Case::fileNotFound) << failure->message();
        }
    }
}

TEST_F(FFmpegBadInputTest, NameThatIsNotUtf8Opens) {
    const auto path = goodFlac(std::string("tono-\xff\xfe-") + "sine.flac");
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(openAndRead(path), std::nullopt);
    EXPECT_EQ(registry.makeDecoder(path, 0)->info().path, path);
}

TEST_F(FFmpegBadInputTest, NamesThatLookLikeProtocolsAreOpenedAsFiles) {
    const auto source = goodFlac("sine.flac");
    // Relative names, as a user types them in the folder that holds them.
    const auto previous = fs::current_path();
    fs::current_path(folder.path());
    for (const std::string name : {"http:tono.flac", "concat:nada.flac|nada2.flac"}) {
        fs::copy_file(source, name);
        SCOPED_TRACE(name);
        EXPECT_EQ(openAndRead(name), std::nullopt);
    }
    fs::current_path(previous);
}

TEST_F(FFmpegBadInputTest, FileWithoutReadPermissionSaysPermissionDenied) {
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not apply to root";
    const auto path = goodFlac("locked.flac");
    fs::permissions(path, fs::perms::none);
    EXPECT_EQ(openAndRead(path),
              TonaroError::unreadableFile(path, "no se puede leer el archivo (permiso denegado)"));
}

} // namespace
