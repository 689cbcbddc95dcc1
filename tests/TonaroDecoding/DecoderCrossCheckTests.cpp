/*
 * Checks which decoder provider is tried for a file and that the providers agree on what they
 * decode. The first half pins the default provider list, the candidate order the registry derives
 * from it for a file name, and the error when no provider opens the file. The second half bypasses
 * the registry: it generates lossless files once for the suite, decodes each with every default
 * provider that accepts it, and compares the results sample by sample with those of the first one
 * that succeeded.
 */
#include "TonaroDecoding/DecoderRegistry.h"
#include "TonaroDecoding/DefaultProviders.h"
#include "TonaroDomain/TonaroError.h"

#include "support/AudioFixtures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace tonaro;
namespace fs = std::filesystem;
namespace support = tonaro::testing;

namespace {

// Reduces providers to their names, so that a whole order is compared at once and a failure prints
// both lists.
std::vector<std::string> names(const std::vector<DecoderRegistry::Provider>& providers) {
    std::vector<std::string> result;
    for (const auto& provider : providers)
        result.push_back(provider->name());
    return result;
}

TEST(DefaultProviders, AreTheAudioFileServiceTheMultiFormatLibraryAndFFmpegInThatOrder) {
    const auto providers = defaultProviders();
    EXPECT_EQ(names(providers), (std::vector<std::string>{"libsndfile", "UlvicAudioEngine", "FFmpeg"}));
    EXPECT_EQ(providers[0]->supportedFileExtensions().size(), 23u);
    // With no preferences in the first two providers, only FFmpeg can move ahead of the registry
    // order by preference.
    EXPECT_TRUE(providers[0]->preferredFileExtensions().empty());
    EXPECT_TRUE(providers[1]->preferredFileExtensions().empty());
    for (const auto* extension : {"dsf", "dff", "wv"})
        EXPECT_TRUE(providers[1]->supportedFileExtensions().contains(extension)) << extension;
}

// One file name with the two candidate orders it may produce. The test picks between them at run
// time from the library's own extension list, so it holds whichever formats that library reports.
struct OrderCase {
    const char* fileName;
    // The order when the multi-format library lists the extension, and when it does not.
    std::vector<std::string> whenLibraryLists;
    std::vector<std::string> otherwise;
};

class DefaultCandidateOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(DefaultCandidateOrder, FollowsPreferredThenSupportedThenTheRest) {
    const auto& order = GetParam();
    const DecoderRegistry registry(defaultProviders());
    const auto library = registry.provider("UlvicAudioEngine");
    ASSERT_NE(library, nullptr);
    // The path's extension keeps its leading dot, while the supported lists hold bare extensions
    // such as "dsf", so the dot has to go before the lookup.
    auto extension = fs::path(order.fileName).extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    const bool libraryLists = library->supportedFileExtensions().contains(extension);
    EXPECT_EQ(names(registry.candidates(order.fileName)),
              libraryLists ? order.whenLibraryLists : order.otherwise);
}

// For song.flac nobody has a preference, so the providers that list it come first in registry
// order. If the multi-format library does not list it, that library drops behind FFmpeg into the
// rest. For film.mkv FFmpeg leads in both orders, and the library passes libsndfile only when it
// lists the extension. Without an extension the registry order stands unchanged.
INSTANTIATE_TEST_SUITE_P(WorkedOrders, DefaultCandidateOrder,
                         ::testing::Values(OrderCase{"film.mkv",
                                                     {"FFmpeg", "UlvicAudioEngine", "libsndfile"},
                                                     {"FFmpeg", "libsndfile", "UlvicAudioEngine"}},
                                           OrderCase{"song.flac",
                                                     {"libsndfile", "UlvicAudioEngine", "FFmpeg"},
                                                     {"libsndfile", "FFmpeg", "UlvicAudioEngine"}},
                                           OrderCase{"clip.mp4",
                                                     {"FFmpeg", "libsndfile", "UlvicAudioEngine"},
                                                     {"FFmpeg", "libsndfile", "UlvicAudioEngine"}},
                                           OrderCase{"no-extension",
                                                     {"libsndfile", "UlvicAudioEngine", "FFmpeg"},
                                                     {"libsndfile", "UlvicAudioEngine", "FFmpeg"}},
                                           OrderCase{"track.dsf",
                                                     {"UlvicAudioEngine", "FFmpeg", "libsndfile"},
                                                     {"FFmpeg", "libsndfile", "UlvicAudioEngine"}}),
                         [](const auto& info) {
                             std::string name = info.param.fileName;
                             // Test names may hold only letters, digits and underscores, so
                             // film.mkv becomes film_mkv. The cast keeps negative char values out
                             // of isalnum, where they are undefined.
                             for (auto& character : name)
                                 if (!std::isalnum(static_cast<unsigned char>(character)))
                                     character = '_';
                             return name;
                         });

TEST(DefaultProviders, AFileNobodyCanOpenWithoutExtensionIsUnsupportedAndNamed) {
    support::TemporaryDirectory folder;
    const auto path = folder / "mystery";
    // The content is 4000 equal letters and the name has no extension, so neither gives a provider
    // something to recognise.
    support::writeBytes(path, std::string(4000, 'z'));
    try {
        DecoderRegistry(defaultProviders()).makeDecoder(path, 0);
        // Reached only when makeDecoder returns instead of throwing; without it, a wrongly opened
        // file would let the test pass.
        ADD_FAILURE() << "opened a file of letters";
    } catch (const TonaroError& error) {
        // With no extension to report, the error detail carries the file name instead, and the
        // message wraps that detail in its fixed prefix and a full stop.
        EXPECT_EQ(error, TonaroError::unsupportedFormat("archivo «mystery» sin extensión"));
        EXPECT_EQ(error.message(), "Formato no soportado: archivo «mystery» sin extensión.");
    }
}

// What one provider made of a file: its name for failure messages, the stream description it
// reported, and the samples with one vector per channel.
struct Decoded {
    std::string provider;
    AudioFileInfo info;
    std::vector<std::vector<float>> channels;
};

// Reads the whole stream through one provider. Errors from opening or reading pass through to the
// caller, which decides whether they matter.
Decoded decodeWith(const AudioDecoderProviding& provider, const fs::path& path) {
    Decoded result{provider.name(), {}, {}};
    const auto decoder = provider.makeDecoder(path, 0);
    result.info = decoder->info();
    result.channels.resize(static_cast<size_t>(result.info.channelCount));
    PCMBuffer buffer(result.info.channelCount, 4096);
    // The limit on reads turns a decoder that never signals its end into a finite run. It still
    // leaves room for 100000 blocks of 4096 frames, far beyond these files.
    for (int reads = 0; reads < 100000; ++reads) {
        const auto count = decoder->read(buffer, 4096);
        if (count <= 0)
            break;
        // Only the first count frames of the buffer belong to this read. If reads come back full,
        // a file of 66150 frames takes 16 blocks and a last one of 614, after which the buffer
        // still holds older samples.
        for (size_t c = 0; c < result.channels.size(); ++c)
            result.channels[c].insert(result.channels[c].end(), buffer.channels[c].begin(),
                                      buffer.channels[c].begin() + count);
    }
    return result;
}

// Writes one second of stereo as 24-bit ALAC in CAF. It returns void because a fatal assertion
// needs that, and such an assertion leaves this function only, not its caller.
void writeAlacWithSndfile(const fs::path& path) {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = SF_FORMAT_CAF | SF_FORMAT_ALAC_24;
    // The deleter closes the file when the function ends, which also completes it on disk before
    // any provider reads it. A null handle is never passed to sf_close.
    std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(sf_open(path.c_str(), SFM_WRITE, &info), sf_close);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> interleaved;
    for (int frame = 0; frame < 48000; ++frame) {
        const double t = frame / 48000.0;
        // The channels differ in both pitch and level, so a decoder that swaps them cannot match.
        interleaved.push_back(static_cast<float>(0.5 * std::sin(2 * M_PI * 440 * t)));
        interleaved.push_back(static_cast<float>(0.25 * std::sin(2 * M_PI * 3000 * t)));
    }
    // The count is in frames, not values: 48000 frames stand for 96000 interleaved floats.
    sf_writef_float(file.get(), interleaved.data(), 48000);
}

// Lossless files must decode to the same samples whichever provider opens them: a provider that scales,
// shifts, drops or reorders samples would change the verdicts depending on which decoder won.
class LosslessCrossCheck : public ::testing::TestWithParam<const char*> {
  protected:
    // Shared by all parameters of the suite and held by pointer, so that the directory exists only
    // between suite set-up and tear-down.
    static inline std::unique_ptr<support::TemporaryDirectory> folder;

    // Runs once before the first parameter, so each file is encoded a single time however many
    // cases use the directory. The names written here must match the parameter list below.
    static void SetUpTestSuite() {
        folder = std::make_unique<support::TemporaryDirectory>();
        const auto& dir = *folder;
        // Every file made with FFmpeg uses the same source arguments; only the encoder options
        // change.
        auto withNoise = [](const std::vector<std::string>& encoder) {
            return support::stereoNoiseArguments(1.5, 44100, 3, encoder);
        };
        support::generateWithFFmpeg(withNoise({"-c:a", "pcm_s16le"}), dir / "2ch-44100Hz-16bit.wav");
        support::generateWithFFmpeg(withNoise({"-c:a", "pcm_s24le"}), dir / "2ch-44100Hz-24bit.wav");
        support::generateWithFFmpeg(withNoise({"-c:a", "flac"}), dir / "2ch-44100Hz-16bit.flac");
        support::generateWithFFmpeg(withNoise({"-c:a", "flac", "-sample_fmt", "s32"}),
                                    dir / "2ch-44100Hz-24bit.flac");
        support::generateWithFFmpeg(withNoise({"-c:a", "pcm_s24be"}), dir / "2ch-44100Hz-24bit.aiff");
        support::generateWithFFmpeg(withNoise({"-c:a", "pcm_s16le"}), dir / "2ch-44100Hz-16bit.caf");
        support::generateWithFFmpeg(withNoise({"-c:a", "wavpack", "-sample_fmt", "s16p"}),
                                    dir / "2ch-44100Hz-16bit.wv");
        writeAlacWithSndfile(dir / "2ch-48000Hz-alac24.caf");
    }

    static void TearDownTestSuite() { folder.reset(); }
};

TEST_P(LosslessCrossCheck, EveryProviderThatOpensTheFileDecodesTheSameSamples) {
    // The padding allowance depends on both the extension and "alac" in the name, so the PCM file
    // 2ch-44100Hz-16bit.caf is still held to an exact length.
    const auto path = *folder / GetParam();
    // FFmpeg ignores the remainder frames that CAF's packet table declares, so it reads ALAC in CAF on to the
    // end of the last packet: those frames must be silence and at most one packet long.
    const bool mayPadLastPacket =
        path.extension() == ".caf" && path.filename().string().find("alac") != std::string::npos;
    std::vector<Decoded> results;
    for (const auto& provider : defaultProviders()) {
        // Only TonaroError counts as an unsupported format. Any other exception escapes and fails
        // the test.
        try {
            results.push_back(decodeWith(*provider, path));
        } catch (const TonaroError& error) {
            // Not every provider reads every format; those that do must agree.
            std::cout << provider->name() << " cannot open " << GetParam() << ": " << error.message() << "\n";
        }
    }
    // With a single result the comparison loop below would never run and the test would pass
    // without comparing anything.
    ASSERT_GE(results.size(), 2u) << "fewer than two providers opened the file";
    const auto& first = results.front();
    EXPECT_TRUE(first.info.isLossless) << first.provider;
    // Ties the reference to its own declared length, so a first provider that stops early is
    // caught even if the others stop at the same frame.
    EXPECT_EQ(static_cast<int64_t>(first.channels[0].size()), first.info.frameCount) << first.provider;
    // Comparing each result with the first is enough: equality is exact, so all that match it also
    // match one another.
    for (size_t i = 1; i < results.size(); ++i) {
        const auto& other = results[i];
        SCOPED_TRACE(first.provider + " against " + other.provider);
        EXPECT_TRUE(other.info.isLossless);
        EXPECT_EQ(other.info.sampleRate, first.info.sampleRate);
        EXPECT_EQ(other.info.channelCount, first.info.channelCount);
        EXPECT_EQ(other.info.bitsPerSample, first.info.bitsPerSample);
        ASSERT_EQ(other.channels.size(), first.channels.size());
        for (size_t c = 0; c < first.channels.size(); ++c) {
            const auto& expected = first.channels[c];
            const auto& actual = other.channels[c];
            if (mayPadLastPacket) {
                ASSERT_GE(actual.size(), expected.size()) << "channel " << c;
                // With packets of 4096 frames, 48000 frames fill 11 packets and leave 2944 in the
                // twelfth, so reading to its end adds 1152 silent frames, well within this bound.
                ASSERT_LE(actual.size(), expected.size() + 4096) << "channel " << c;
                for (size_t frame = expected.size(); frame < actual.size(); ++frame)
                    ASSERT_EQ(actual[frame], 0.0f) << "channel " << c << " frame " << frame;
            } else {
                EXPECT_EQ(other.info.frameCount, first.info.frameCount);
                // Fatal, because the sample loop indexes both vectors up to the expected length.
                ASSERT_EQ(actual.size(), expected.size()) << "channel " << c;
            }
            // Integer samples over a power of two are exact in float: no tolerance is needed.
            for (size_t frame = 0; frame < expected.size(); ++frame)
                ASSERT_EQ(actual[frame], expected[frame]) << "channel " << c << " frame " << frame;
        }
    }
}

// The generated test names keep the extension, which is what separates 2ch_44100Hz_16bit_wav from
// 2ch_44100Hz_16bit_flac; duplicate names would be rejected.
INSTANTIATE_TEST_SUITE_P(Files, LosslessCrossCheck,
                         ::testing::Values("2ch-44100Hz-16bit.wav", "2ch-44100Hz-24bit.wav",
                                           "2ch-44100Hz-16bit.flac", "2ch-44100Hz-24bit.flac",
                                           "2ch-44100Hz-24bit.aiff", "2ch-44100Hz-16bit.caf",
                                           "2ch-44100Hz-16bit.wv", "2ch-48000Hz-alac24.caf"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (auto& character : name)
                                 if (!std::isalnum(static_cast<unsigned char>(character)))
                                     character = '_';
                             return name;
                         });

} // namespace
