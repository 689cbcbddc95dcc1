#include "TonaroDecoding/DecoderRegistry.h"
#include "TonaroDecoding/DefaultProviders.h"

#include "support/AudioFixtures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace tonaro;
namespace fs = std::filesystem;
namespace support = tonaro::testing;

namespace {

// Frames of an odd length: about 1.6 s at 44.1 kHz.
constexpr double seconds = 70001.0 / 44100.0;

struct SeekCase {
    const char* name;
    const char* fileName;
    std::vector<std::string> encoder; // ffmpeg output arguments
    const char* provider;             // the registry's decoder for the file
    bool exact;                       // whether the decoder claims sample-exact seeking
};

// The registry with a listener that keeps the name of the provider that opened the file.
struct RecordingRegistry {
    std::shared_ptr<std::string> opened = std::make_shared<std::string>();
    DecoderRegistry registry{defaultProviders(),
                             [opened = opened](const std::string& name) { *opened = name; }};
};

// Every frame of the stream, read from the start in blocks of `block` frames; planar.
std::vector<std::vector<float>> readAll(AudioDecoding& decoder, int64_t block) {
    const auto channels = decoder.info().channelCount;
    std::vector<std::vector<float>> samples(static_cast<size_t>(channels));
    PCMBuffer buffer(channels, block);
    while (true) {
        const int64_t n = decoder.read(buffer, block);
        if (n < 1)
            break;
        for (int64_t c = 0; c < channels; ++c)
            samples[static_cast<size_t>(c)].insert(samples[static_cast<size_t>(c)].end(),
                                                   buffer.channels[static_cast<size_t>(c)].begin(),
                                                   buffer.channels[static_cast<size_t>(c)].begin() + n);
    }
    return samples;
}

class ExactSeekTests : public ::testing::TestWithParam<SeekCase> {
  protected:
    support::TemporaryDirectory directory;
};

// A decoder that claims exact seeking delivers, after a seek to any frame (odd ones, block edges, the last
// frames), exactly the samples a read from the start delivered there; the table also says which decoder
// serves each format.
TEST_P(ExactSeekTests, SeekedReadsEqualSequentialOnes) {
    const SeekCase& format = GetParam();
    const fs::path file = directory.path() / format.fileName;
    support::generateWithFFmpeg(support::stereoNoiseArguments(seconds, 44100, 3, format.encoder), file);

    RecordingRegistry recording;
    const auto sequential = recording.registry.makeDecoder(file, 0);
    EXPECT_EQ(*recording.opened, format.provider);
    EXPECT_EQ(sequential->seeksSampleExactly(), format.exact);
    if (!format.exact)
        return;
    const auto reference = readAll(*sequential, 4096);
    const auto length = static_cast<int64_t>(reference[0].size());
    ASSERT_GT(length, 60000);

    const auto seeker = recording.registry.makeDecoder(file, 0);
    // Forward and backward jumps, on and off block and packet edges, up to the very last frame.
    const int64_t targets[] = {length / 2 + 1, 1,     4095,          4096,       4097,  16384, 16385,
                               33333,          0,     length - 1,    length - 3, 65535, 99,    length - 4097,
                               length / 3,     20001, length - 16384};
    PCMBuffer buffer(seeker->info().channelCount, 5000);
    for (const int64_t target : targets) {
        seeker->seek(target);
        const int64_t wanted = std::min<int64_t>(5000, length - target);
        int64_t got = 0;
        // A read may deliver fewer frames than asked; gather until the wanted count or the end.
        std::vector<std::vector<float>> seen(reference.size());
        while (got < wanted) {
            const int64_t n = seeker->read(buffer, wanted - got);
            if (n < 1)
                break;
            for (size_t c = 0; c < reference.size(); ++c)
                seen[c].insert(seen[c].end(), buffer.channels[c].begin(), buffer.channels[c].begin() + n);
            got += n;
        }
        ASSERT_EQ(got, wanted) << "at frame " << target;
        for (size_t c = 0; c < reference.size(); ++c) {
            const std::vector<float> expected(reference[c].begin() + target,
                                              reference[c].begin() + target + wanted);
            ASSERT_EQ(seen[c], expected) << "channel " << c << " after a seek to frame " << target;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ExactSeekTests,
    ::testing::Values(SeekCase{"Wav16", "a.wav", {"-c:a", "pcm_s16le"}, "libsndfile", true},
                      SeekCase{"Wav24", "a.wav", {"-c:a", "pcm_s24le"}, "libsndfile", true},
                      SeekCase{"WavFloat", "a.wav", {"-c:a", "pcm_f32le"}, "libsndfile", true},
                      SeekCase{"Aiff", "a.aiff", {"-c:a", "pcm_s16be"}, "libsndfile", true},
                      SeekCase{"Caf", "a.caf", {"-c:a", "pcm_s24le"}, "libsndfile", true},
                      SeekCase{
                          "Flac16", "a.flac", {"-c:a", "flac", "-sample_fmt", "s16"}, "libsndfile", true},
                      SeekCase{"Flac24",
                               "a.flac",
                               {"-c:a", "flac", "-sample_fmt", "s32", "-bits_per_raw_sample", "24"},
                               "libsndfile",
                               true},
                      SeekCase{"AlacInM4a", "a.m4a", {"-c:a", "alac"}, "FFmpeg", false},
                      SeekCase{"WavPack", "a.wv", {"-c:a", "wavpack"}, "UlvicAudioEngine", true},
                      SeekCase{"Mp3", "a.mp3", {"-c:a", "libmp3lame"}, "libsndfile", false},
                      SeekCase{"Vorbis", "a.ogg", {"-c:a", "libvorbis"}, "UlvicAudioEngine", false},
                      SeekCase{"Opus", "a.opus", {"-c:a", "libopus"}, "UlvicAudioEngine", false},
                      SeekCase{"W64", "a.w64", {"-c:a", "pcm_s16le"}, "FFmpeg", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
