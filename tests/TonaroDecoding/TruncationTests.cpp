/*
 * Checks that a shortened audio file is not taken for a whole one. Each pairing of a format and a
 * cut makes or reuses an intact two-second file, decodes it to learn its real frame count, then
 * writes a shortened copy and decodes that the same way. The copy must either throw a TonaroError
 * that passes the checks on its kind and text or, for the smallest cut alone, lose no more than a
 * small share of the frames. Intact files and WAV sources live in one shared temporary folder,
 * filled on demand, so the tests can run in whatever order.
 */
#include "TonaroDecoding/DecoderRegistry.h"
#include "TonaroDecoding/DefaultProviders.h"
#include "TonaroDomain/PCMBuffer.h"
#include "TonaroDomain/TonaroError.h"

#include "support/AudioFixtures.h"
#include "support/DSDFixtures.h"
#include "support/EncodedFixtures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace tonaro;
namespace fs = std::filesystem;
namespace support = tonaro::testing;

namespace {

// Every file the registry opens, cut three ways, must fail with a Spanish reason or (only when a few bytes
// are missing) decode nearly all of its audio: never a fragment, silence or a stretch of nothing passed off
// as the whole file.

constexpr double fixtureSeconds = 2.0;

struct Format {
    std::string extension;
    // Writes the intact file `out` from the 16-bit WAV sources in `folder` (44.1, 48 and 16 kHz stereo).
    std::function<void(const fs::path& folder, const fs::path& out)> make;
};

std::function<void(const fs::path&, const fs::path&)> ffmpeg(std::vector<std::string> encoder,
                                                             std::string source = "44.wav") {
    // The arguments are captured by value because the returned function runs after this call has
    // ended. The encoder options go after `-i`, since ffmpeg applies options to the file that
    // follows them, here the output.
    return [encoder, source](const fs::path& folder, const fs::path& out) {
        std::vector<std::string> arguments{"-i", (folder / source).string()};
        arguments.insert(arguments.end(), encoder.begin(), encoder.end());
        support::generateWithFFmpeg(arguments, out);
    };
}

std::function<void(const fs::path&, const fs::path&)> dsd(bool dsdiff) {
    return [dsdiff](const fs::path&, const fs::path& out) {
        constexpr int64_t rate = 2822400;
        // One bit per sample, so 2822400 × 2.0 ÷ 8 gives 705600 bytes for each channel. The signal
        // is synthesised here, which is why the folder of WAV sources goes unused.
        const auto bytes = static_cast<int64_t>(rate * fixtureSeconds / 8);
        const std::vector<support::DSDChannel> channels{
            support::sigmaDeltaModulate(support::sineSignal(1000, 0.4), rate, bytes),
            support::sigmaDeltaModulate(support::sineSignal(440, 0.2), rate, bytes)};
        support::writeBytes(out, dsdiff ? support::dsdiffBytes(channels, rate)
                                        : support::dsfBytes(channels, rate));
    };
}

const std::vector<Format>& formats() {
    // Built on first use, when the suite below is instantiated. The Opus row reads the 48 kHz
    // source because libopus does not accept 44.1 kHz, and the Speex row the 16 kHz one to suit
    // the wideband mode chosen by `-w`.
    static const std::vector<Format> table{
        {"wav", ffmpeg({"-c:a", "pcm_s16le"})},
        {"aiff", ffmpeg({"-c:a", "pcm_s16be"})},
        {"flac", ffmpeg({"-c:a", "flac"})},
        {"m4a", ffmpeg({"-c:a", "alac"})},
        {"mp3", ffmpeg({"-c:a", "libmp3lame", "-b:a", "192k"})},
        {"aac", ffmpeg({"-c:a", "aac", "-b:a", "128k"})},
        {"opus", ffmpeg({"-c:a", "libopus"}, "48.wav")},
        {"ogg", ffmpeg({"-c:a", "libvorbis"})},
        {"spx",
         [](const fs::path& folder, const fs::path& out) {
             support::runEncoder(
                 {"speexenc", "--quiet", "-w", "--stereo", (folder / "16.wav").string(), out.string()});
         }},
        {"wv",
         [](const fs::path& folder, const fs::path& out) {
             support::runEncoder({"wavpack", "-q", "-y", (folder / "44.wav").string(), "-o", out.string()});
         }},
        {"mpc",
         [](const fs::path& folder, const fs::path& out) {
             support::runEncoder(
                 {"mpcenc", "--silent", "--overwrite", (folder / "44.wav").string(), out.string()});
         }},
        {"dsf", dsd(false)},
        {"dff", dsd(true)},
        {"wma", ffmpeg({"-c:a", "wmav2", "-b:a", "128k"})},
        {"mka", ffmpeg({"-c:a", "flac"})},
    };
    return table;
}

enum class Cut { headerOnly, half, fewBytesShort };

std::string cutName(Cut cut) {
    switch (cut) {
    case Cut::headerOnly:
        return "HeaderOnly";
    case Cut::half:
        return "Half";
    case Cut::fewBytesShort:
        return "FewBytesShort";
    }
    return "?";
}

// GoogleTest finds these overloads by argument-dependent lookup, so they must stay in the
// namespace of the types they print. Without this one a Format would be shown as raw bytes.
void PrintTo(const Format& format, std::ostream* out) {
    *out << format.extension;
}
void PrintTo(Cut cut, std::ostream* out) {
    *out << cutName(cut);
}

std::string readAll(const fs::path& path) {
    std::ifstream input(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

// The intact files, made once for the whole table.
class IntactFiles {
  public:
    static IntactFiles& shared() {
        static IntactFiles files;
        return files;
    }
    fs::path path(const Format& format) {
        const auto out = folder_ / ("intact." + format.extension);
        // Encoding happens once per extension: the other cuts of a format find the file already
        // there. The extension is thus the key and must be unique in the table.
        if (!fs::exists(out))
            format.make(folder_.path(), out);
        return out;
    }
    const fs::path& folder() const { return folder_.path(); }

  private:
    IntactFiles() {
        support::writeWav16(folder_ / "44.wav", support::sweepSignal(44100, fixtureSeconds));
        support::writeWav16(folder_ / "48.wav", support::sweepSignal(48000, fixtureSeconds));
        support::writeWav16(folder_ / "16.wav", support::sweepSignal(16000, fixtureSeconds));
    }
    support::TemporaryDirectory folder_;
};

struct Decoded {
    int64_t frames = 0;
    double sampleRate = 0;
};

// Reads the way the analysis engine does: up to the frame count the decoder declares (to the end when it
// declares none), stopping early only when a read returns nothing.
Decoded decodeLikeTheEngine(const fs::path& path) {
    const DecoderRegistry registry(defaultProviders());
    const auto decoder = registry.makeDecoder(path, 0);
    const auto& info = decoder->info();
    PCMBuffer buffer(info.channelCount, 16384);
    Decoded decoded{0, info.sampleRate};
    while (info.frameCount <= 0 || decoded.frames < info.frameCount) {
        // The last request shrinks to what is left: with 40000 declared frames the reads ask for
        // 16384, 16384 and 7232. A failure in opening or reading leaves as an exception, so a
        // returned count means that no error was raised.
        const int64_t wanted =
            info.frameCount > 0 ? std::min<int64_t>(16384, info.frameCount - decoded.frames) : 16384;
        const int64_t got = decoder->read(buffer, wanted);
        if (got < 1)
            break;
        decoded.frames += got;
    }
    return decoded;
}

// A failure names its reason in Spanish; a library's own words may only follow in parentheses.
void expectSpanishReason(const TonaroError& error) {
    SCOPED_TRACE(error.message());
    EXPECT_NE(error.errorCase(), TonaroError::Case::fileNotFound);
    // Other cases are accepted by their kind alone; only a decodingFailed error has its text
    // checked.
    if (error.errorCase() != TonaroError::Case::decodingFailed)
        return;
    const std::string& text = error.text();
    const bool spanish = text.starts_with("el audio termina en ") ||
                         (text.starts_with("el flujo ") && text.find(" se corta en ") != std::string::npos) ||
                         text.starts_with("los datos de audio están dañados");
    EXPECT_TRUE(spanish) << text;
}

class TruncatedFile : public ::testing::TestWithParam<std::tuple<Format, Cut>> {};

TEST_P(TruncatedFile, FailsWithItsReasonOrDecodesNearlyAllOfIt) {
    const auto& [format, cut] = GetParam();
    auto& files = IntactFiles::shared();
    const auto intact = files.path(format);
    const Decoded whole = decodeLikeTheEngine(intact);
    // Guards the comparison itself: at 44.1 kHz the intact file must give more than 79380 of its
    // 88200 frames, or losses measured against it would mean little.
    ASSERT_GT(whole.frames, whole.sampleRate * fixtureSeconds * 0.9) << "the intact file decodes in full";

    const std::string bytes = readAll(intact);
    const std::size_t keep = cut == Cut::headerOnly ? 44
                             : cut == Cut::half     ? bytes.size() / 2
                                                    : bytes.size() - 5;
    const auto path = files.folder() / ("cut-" + cutName(cut) + "." + format.extension);
    support::writeBytes(path, bytes.substr(0, keep));

    std::optional<Decoded> decoded;
    try {
        decoded = decodeLikeTheEngine(path);
    } catch (const TonaroError& error) {
        expectSpanishReason(error);
    }
    if (!decoded)
        return;
    EXPECT_EQ(cut, Cut::fewBytesShort)
        << "decoded " << decoded->frames << " of " << whole.frames << " frames";
    const double missing = static_cast<double>(whole.frames - decoded->frames);
    // The larger allowance wins: for 88200 frames at 44.1 kHz, 2 % is 1764 frames and a tenth of a
    // second is 4410, so up to 4410 may be missing.
    EXPECT_LE(missing, std::max(0.02 * static_cast<double>(whole.frames), 0.1 * whole.sampleRate))
        << "decoded " << decoded->frames << " of " << whole.frames << " frames";
}

// Combine pairs each format with each cut, and the last argument names the pair, for example
// `flacHalf`. GoogleTest requires these names to be unique and alphanumeric, which limits the
// extensions the table can use.
INSTANTIATE_TEST_SUITE_P(
    EveryFormat, TruncatedFile,
    ::testing::Combine(::testing::ValuesIn(formats()),
                       ::testing::Values(Cut::headerOnly, Cut::half, Cut::fewBytesShort)),
    [](const auto& info) { return std::get<0>(info.param).extension + cutName(std::get<1>(info.param)); });

} // namespace
