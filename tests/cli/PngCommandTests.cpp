/*
 * Runs the "png" command as a separate process and judges it by exit status, messages and the
 * image file it leaves. The suite generates one three-second tone and keeps it in a folder that
 * all its tests share, so each test writes to output names of its own. Success is confirmed by
 * reading the dimensions straight from the PNG header. Exit status 2 stands for wrong arguments
 * and 1 for a well-formed request that could not be carried out.
 */
#include "cli/CliProcess.h"
#include "support/AudioFixtures.h"
#include "support/Process.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using tonaro::testing::runCli;
using tonaro::testing::runProcess;

namespace {

// Takes the arguments by value because it puts the command name in front of them before handing
// them on.
tonaro::testing::ProcessResult png(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "png");
    return runCli(std::move(arguments));
}

// Width and height from a PNG file's header; (0, 0) when it is not a PNG.
std::pair<uint32_t, uint32_t> pngSize(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // 24 bytes reach just past the dimensions: 8 of signature, 4 of chunk length, 4 of chunk type,
    // then 4 each for width and height.
    std::string header(24, '\0');
    in.read(header.data(), 24);
    // A file that is absent or shorter than 24 bytes fails the read and ends here too, so callers
    // see (0, 0) instead of an error.
    if (!in || header.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || header.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    // PNG stores numbers with the high byte first: 00 00 06 40 gives 6 × 256 + 64 = 1600. The cast
    // matters for bytes from 0x80 up, such as the 0x84 that ends 900 (00 00 03 84); as a signed
    // char it would set all the higher bits.
    auto word = [&](size_t at) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char>(header[at + i]);
        return value;
    };
    return {word(16), word(20)};
}

// The folder is static because suite set-up runs once, before any test object exists. The tone is
// therefore generated a single time, and tests must treat it as read-only.
class PngCommandTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<tonaro::testing::TemporaryDirectory>();
        tonaro::testing::generateWithFFmpeg(
            {"-f", "lavfi", "-i", tonaro::testing::sineSource(1000, 3, 44100)},
            *folder / "1ch-44100Hz-3s.wav");
    }
    // Releases the folder when the suite ends, not during the destruction of statics at program
    // exit.
    static void TearDownTestSuite() { folder.reset(); }
    static fs::path path(const std::string& name) { return *folder / name; }
    static std::unique_ptr<tonaro::testing::TemporaryDirectory> folder;
};

std::unique_ptr<tonaro::testing::TemporaryDirectory> PngCommandTest::folder;

TEST_F(PngCommandTest, WritesThePosterOfAFreshAnalysis) {
    const auto out = path("poster.png");
    // The negative limits begin with a dash and still have to be read as values, not as options.
    auto result = png({"--palette", "magma", "--upper", "-10", "--lower", "-100", "--fft", "4096", "--window",
                       "blackmanHarris", path("1ch-44100Hz-3s.wav").string(), out.string()});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    // The message gives the file name alone, although the argument was a full path.
    EXPECT_EQ(result.standardOutput, "Imagen guardada en poster.png\n");
    EXPECT_EQ(pngSize(out), (std::pair<uint32_t, uint32_t>{1600, 900}));
}

TEST_F(PngCommandTest, UsageErrorsWriteNothing) {
    // Each case spoils one option and leaves the rest valid. 1048576 is a power of two and is
    // refused all the same, and "nan" is refused although common number parsers accept it.
    const std::vector<std::vector<std::string>> cases = {
        {"--palette", "SoX"}, {"--fft", "1000"},  {"--fft", "1048576"}, {"--window", "kaiser"},
        {"--upper", "loud"},  {"--lower", "nan"}, {"--bogus"},
    };
    for (const auto& options : cases) {
        auto arguments = options;
        arguments.push_back(path("1ch-44100Hz-3s.wav").string());
        arguments.push_back(path("usage.png").string());
        auto result = png(arguments);
        EXPECT_EQ(result.exitStatus, 2) << options.front();
        EXPECT_FALSE(fs::exists(path("usage.png")));
    }
    // The output path is required: with the input alone the command is misused.
    EXPECT_EQ(png({path("1ch-44100Hz-3s.wav").string()}).exitStatus, 2);
}

// Decibel limits outside the viewer's range are refused, not clamped: upper within −190…0, lower within
// −200…−10 and at least 10 dB below upper.
TEST_F(PngCommandTest, DecibelLimitsOutsideTheRangeAreRefused) {
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    // In the last two cases each limit is within its own range, so only the gap can refuse them:
    // with upper at -50, lower may be at most -60, and -45 is above that.
    const std::vector<Case> cases{
        {{"--upper", "5"}, "El límite superior debe estar entre -190 y 0 dB: 5"},
        {{"--upper", "-195"}, "El límite superior debe estar entre -190 y 0 dB: -195"},
        {{"--lower", "-300"}, "El límite inferior debe estar entre -200 y -10 dB: -300"},
        {{"--lower", "-5"}, "El límite inferior debe estar entre -200 y -10 dB: -5"},
        {{"--upper", "-50", "--lower", "-45"},
         "El límite inferior (-45 dB) debe quedar al menos 10 dB por debajo del superior (-50 dB)."},
        {{"--upper", "-100", "--lower", "-95"},
         "El límite inferior (-95 dB) debe quedar al menos 10 dB por debajo del superior (-100 dB)."},
    };
    for (const auto& [options, message] : cases) {
        SCOPED_TRACE(::testing::PrintToString(options));
        auto arguments = options;
        arguments.push_back(path("1ch-44100Hz-3s.wav").string());
        arguments.push_back(path("range.png").string());
        auto result = png(arguments);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_NE(result.standardError.find(message + "\nUso: tonaro-cli png"), std::string::npos)
            << result.standardError;
        EXPECT_FALSE(fs::exists(path("range.png")));
    }
    // The limits themselves are accepted.
    auto edges = png(
        {"--upper", "0", "--lower", "-200", path("1ch-44100Hz-3s.wav").string(), path("edges.png").string()});
    EXPECT_EQ(edges.exitStatus, 0) << edges.standardError;
}

// Qt's own warnings (here QStandardPaths' about a missing XDG_RUNTIME_DIR) and the engine's information lines
// are debug lines: a successful run leaves standard error empty unless TONARO_DEBUG is set.
TEST_F(PngCommandTest, ASuccessfulRunKeepsStandardErrorEmpty) {
    const auto out = path("quiet.png");
    // "env" has to be the program started so that the variables are removed for this run alone,
    // whatever the environment of the tests holds.
    auto result = runProcess({"env", "-u", "XDG_RUNTIME_DIR", "-u", "TONARO_DEBUG", TONARO_CLI_PATH, "png",
                              path("1ch-44100Hz-3s.wav").string(), out.string()});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(pngSize(out), (std::pair<uint32_t, uint32_t>{1600, 900}));
}

TEST_F(PngCommandTest, FailuresAreReportedInSpanish) {
    auto missing = png({path("absent.wav").string(), path("absent.png").string()});
    // A missing input is a failure of the work, not of the arguments, hence 1 and not 2.
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_FALSE(missing.standardError.empty());
    EXPECT_FALSE(fs::exists(path("absent.png")));

    // Only the last folder of the output path is missing, and the message is expected to name that
    // folder, not the file.
    auto unwritable = png({path("1ch-44100Hz-3s.wav").string(), path("nowhere/poster.png").string()});
    EXPECT_EQ(unwritable.exitStatus, 1);
    EXPECT_NE(
        unwritable.standardError.find("No se pudo exportar la imagen: La carpeta «nowhere» no existe.\n"),
        std::string::npos)
        << unwritable.standardError;
}

} // namespace
