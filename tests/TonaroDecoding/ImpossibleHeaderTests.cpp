#include "TonaroDecoding/DecoderRegistry.h"
#include "TonaroDecoding/DefaultProviders.h"
#include "TonaroDomain/TonaroError.h"

#include "support/AudioFixtures.h"
#include "support/CapturingLogSink.h"
#include "support/DSDFixtures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Headers that declare what no audio can have, written byte by byte. Whichever decoder meets such a file
// refuses it, and the registry ends with that refusal instead of handing the file on to a more lenient
// decoder that would analyse the nonsense.

using namespace tonaro;
using tonaro::testing::DSDChannel;

namespace {

constexpr int64_t frames = 4410;

std::string big(uint64_t value, int width) {
    std::string out;
    for (int i = width - 1; i >= 0; --i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

std::string little(uint64_t value, int width) {
    std::string out;
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

// Quiet stereo 16-bit samples, little- or big-endian alike.
std::string pcmSamples() {
    return std::string(static_cast<std::size_t>(frames) * 4, '\x01');
}

// A CAF of 16-bit little-endian PCM, stereo, declaring `rate` (a 64-bit float in the file).
std::string cafBytes(double rate) {
    const std::string description = big(std::bit_cast<uint64_t>(rate), 8) + "lpcm" + big(2, 4) + big(4, 4) +
                                    big(1, 4) + big(2, 4) + big(16, 4);
    const std::string data = big(0, 4) + pcmSamples();
    return "caff" + big(1, 2) + big(0, 2) + "desc" + big(description.size(), 8) + description + "data" +
           big(data.size(), 8) + data;
}

// A WAV of 16-bit PCM, stereo, declaring `rate`.
std::string wavBytes(uint32_t rate) {
    const std::string format = little(1, 2) + little(2, 2) + little(rate, 4) +
                               little(uint64_t{rate} * 4 & 0xFFFFFFFF, 4) + little(4, 2) + little(16, 2);
    const std::string data = pcmSamples();
    const std::string body = "WAVE" + std::string("fmt ") + little(format.size(), 4) + format + "data" +
                             little(data.size(), 4) + data;
    return "RIFF" + little(body.size(), 4) + body;
}

// An AIFF of 16-bit PCM, stereo, declaring the whole number `rate` (an 80-bit extended float in the file).
std::string aiffBytes(uint64_t rate) {
    const int exponent = std::bit_width(rate) - 1;
    const std::string extended =
        big(static_cast<uint64_t>(16383 + exponent), 2) + big(rate << (63 - exponent), 8);
    const std::string common = big(2, 2) + big(frames, 4) + big(16, 2) + extended;
    const std::string sound = big(0, 4) + big(0, 4) + pcmSamples();
    const std::string body =
        "AIFF" + std::string("COMM") + big(common.size(), 4) + common + "SSND" + big(sound.size(), 4) + sound;
    return "FORM" + big(body.size(), 4) + body;
}

std::vector<DSDChannel> dsdChannels() {
    return {DSDChannel(6000, 0x69), DSDChannel(6000, 0x96)};
}

std::string dsfBytes(uint32_t rate) {
    return tonaro::testing::dsfBytes(dsdChannels(), rate);
}

// A DSF at DSD64 whose "fmt " chunk declares `sampleCount` samples per channel.
std::string dsfDeclaringSamples(uint64_t sampleCount) {
    std::string bytes = dsfBytes(2'822'400);
    const std::string count = little(sampleCount, 8);
    std::memcpy(bytes.data() + 64, count.data(), count.size());
    return bytes;
}

std::string dsdiffBytes(uint32_t rate) {
    return tonaro::testing::dsdiffBytes(dsdChannels(), rate);
}

struct ImpossibleFile {
    std::string name;
    std::string fileName;
    std::string bytes;
    std::string messageStart;
};

std::ostream& operator<<(std::ostream& stream, const ImpossibleFile& file) {
    return stream << file.name;
}

const std::string impossibleRate =
    "No se pudo decodificar el audio: la cabecera declara una frecuencia de muestreo imposible (";
const std::string impossibleLength =
    "No se pudo decodificar el audio: la cabecera declara una duración imposible";

struct ImpossibleHeaderTest : ::testing::TestWithParam<ImpossibleFile> {
    tonaro::testing::TemporaryDirectory folder;

    std::filesystem::path written() {
        const auto path = folder / GetParam().fileName;
        tonaro::testing::writeBytes(path, GetParam().bytes);
        return path;
    }
};

TEST_P(ImpossibleHeaderTest, TheRegistryEndsWithTheRefusal) {
    const auto path = written();
    auto log = std::make_shared<tonaro::testing::CapturingLogSink>();
    DecoderRegistry registry(defaultProviders(), log);
    try {
        const auto opened = registry.openDecoder(path, 0);
        FAIL() << opened.providerName << " opened it at " << opened.decoder->info().sampleRate << " Hz";
    } catch (const TonaroError& error) {
        EXPECT_TRUE(error.isImpossibleHeader()) << error.message();
        EXPECT_EQ(error.errorCase(), TonaroError::Case::decodingFailed);
        EXPECT_EQ(error.message().rfind(GetParam().messageStart, 0), 0u) << error.message();
    }
}

// A rate is the same nonsense to every decoder. A sample count only the DSD reader heeds: FFmpeg measures
// the data instead, and meets such a file only when the registry has no reader of its own for it.
TEST_P(ImpossibleHeaderTest, NoDecoderOpensItAtAnImpossibleRate) {
    if (GetParam().messageStart.rfind(impossibleRate, 0) != 0)
        GTEST_SKIP() << "a declared length";
    const auto path = written();
    for (const auto& provider : defaultProviders()) {
        try {
            const auto decoder = provider->makeDecoder(path, 0);
            ADD_FAILURE() << provider->name() << " opened it at " << decoder->info().sampleRate << " Hz";
        } catch (const TonaroError&) {
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Headers, ImpossibleHeaderTest,
    ::testing::Values(
        ImpossibleFile{"CafAt1e300Hertz", "a.caf", cafBytes(1e300), impossibleRate},
        ImpossibleFile{"CafAboveDSD1024", "a.caf", cafBytes(50'000'000.0), impossibleRate + "50000000 Hz)"},
        ImpossibleFile{"WavAboveDSD1024", "a.wav", wavBytes(50'000'000), impossibleRate + "50000000 Hz)"},
        ImpossibleFile{"AiffAboveDSD1024", "a.aiff", aiffBytes(uint64_t{1} << 26),
                       impossibleRate + "67108864 Hz)"},
        ImpossibleFile{"DsfAtAllOnesHertz", "a.dsf", dsfBytes(0xFFFFFFFF), impossibleRate + "4294967295 Hz)"},
        ImpossibleFile{"DsfAboveDSD1024", "a.dsf", dsfBytes(45'158'408), impossibleRate + "45158408 Hz)"},
        ImpossibleFile{"DsfAtZeroHertz", "a.dsf", dsfBytes(0), impossibleRate + "0 Hz)"},
        ImpossibleFile{"DffAtAllOnesHertz", "a.dff", dsdiffBytes(0xFFFFFFFF),
                       impossibleRate + "4294967295 Hz)"},
        ImpossibleFile{"DffAboveDSD1024", "a.dff", dsdiffBytes(50'000'000), impossibleRate + "50000000 Hz)"},
        ImpossibleFile{"DsfWithoutSamples", "a.dsf", dsfDeclaringSamples(0), impossibleLength},
        ImpossibleFile{"DsfWithMoreSamplesThanItsData", "a.dsf", dsfDeclaringSamples(UINT64_MAX),
                       impossibleLength}),
    [](const auto& info) { return info.param.name; });

// The same writers with rates up to the highest one any format carries give files that open, so the refusals
// above come from the rates and counts alone.
TEST(PossibleHeaders, OpenUpToTheHighestRate) {
    tonaro::testing::TemporaryDirectory folder;
    DecoderRegistry registry(defaultProviders(), std::make_shared<tonaro::testing::CapturingLogSink>());
    const struct {
        std::string fileName;
        std::string bytes;
        double sampleRate;
    } files[] = {
        {"a.caf", cafBytes(384'000.0), 384'000.0},
        {"a.wav", wavBytes(45'158'400), 45'158'400.0},
        {"a.aiff", aiffBytes(44'100), 44'100.0},
        {"a.dsf", dsfBytes(45'158'400), 45'158'400.0 / 8},
        {"a.dff", dsdiffBytes(2'822'400), 2'822'400.0 / 8},
    };
    for (const auto& file : files) {
        const auto path = folder / file.fileName;
        tonaro::testing::writeBytes(path, file.bytes);
        try {
            EXPECT_EQ(registry.makeDecoder(path, 0)->info().sampleRate, file.sampleRate) << file.fileName;
        } catch (const TonaroError& error) {
            ADD_FAILURE() << file.fileName << ": " << error.message();
        }
    }
}

} // namespace
