/*
 * Runs the compare command on pairs of generated files and checks its text, its JSON and its
 * errors. The suite writes one piece once, along with a FLAC copy, a delayed copy and an unrelated
 * signal, and each test compares the piece with one of them. compare() starts the tool and returns
 * its result; the text tests split the output into lines and look for exact ones with hasLine().
 * The offsets, band limits and frame counts expected follow from 44.1 kHz, 6 s and a delay of 1234
 * frames.
 */
#include "support/ComparisonFixtures.h"
#include "support/Process.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using tonaro::testing::runProcess;
using tonaro::testing::splitLines;
using Json = nlohmann::json;

namespace {

tonaro::testing::ProcessResult compare(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {TONARO_CLI_PATH, "compare"});
    return runProcess(arguments);
}

// Matches a whole line, including indentation, dashes and accents, so a change of wording in the
// tool shows up here.
bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class CompareCommandTest : public ::testing::Test {
  protected:
    // Runs once before the first test of the suite. piece.wav has to be written before FFmpeg
    // reads it. FLAC is lossless, so piece.flac decodes to the same samples, while other.wav
    // differs from the piece only in the last argument.
    static void SetUpTestSuite() {
        folder = std::make_unique<tonaro::testing::TemporaryDirectory>();
        const auto piece = tonaro::testing::swellingNoise(44100, 6.0, 1);
        tonaro::testing::writeWav16(*folder / "piece.wav", piece);
        tonaro::testing::writeWav16(*folder / "delayed.wav", tonaro::testing::delayedSignal(piece, 1234));
        tonaro::testing::writeWav16(*folder / "other.wav", tonaro::testing::swellingNoise(44100, 6.0, 2));
        tonaro::testing::generateWithFFmpeg({"-i", fixture("piece.wav"), "-c:a", "flac"},
                                            *folder / "piece.flac");
    }
    // Ends the directory's lifetime with the suite instead of leaving it to static destruction at
    // program exit.
    static void TearDownTestSuite() { folder.reset(); }

    // Dereferences the shared folder, so it is valid only between SetUpTestSuite and
    // TearDownTestSuite.
    static std::string fixture(const std::string& name) { return (*folder / name).string(); }

    static inline std::unique_ptr<tonaro::testing::TemporaryDirectory> folder;
};

TEST_F(CompareCommandTest, IdenticalFilesSayItFirstAndShowBothVerdicts) {
    const auto result = compare({fixture("piece.wav"), fixture("piece.flac")});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const auto lines = splitLines(result.standardOutput);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Idénticos: mismas muestras");
    EXPECT_TRUE(hasLine(lines, "A: piece.wav"));
    EXPECT_TRUE(hasLine(lines, "B: piece.flac"));
    // One verdict for each file: identical samples do not merge the two into one.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.starts_with("Veredicto: "); }),
              2);
    EXPECT_TRUE(hasLine(lines, "Desfase: 0 muestras (0.000 s)"));
    EXPECT_TRUE(hasLine(lines, "Diferencia por bandas (A − B):"));
    for (const char* band : {"  0 Hz–4 kHz: 0 dB", "  16 kHz–20 kHz: 0 dB", "  desde 20 kHz: 0 dB"})
        EXPECT_TRUE(hasLine(lines, band)) << band;
}

// 1234 / 44100 is 0.02798, printed as 0.028 s. Files that share no audio report an offset of 0,
// because they are then compared from their beginnings.
TEST_F(CompareCommandTest, TextGivesTheOffsetAndWhetherTheFilesAligned) {
    struct Case {
        const char* second;
        const char* offset;
        bool aligned;
    };
    const Case cases[] = {
        {"delayed.wav", "Desfase: 1234 muestras (0.028 s), B empieza más tarde", true},
        {"other.wav", "Desfase: 0 muestras (0.000 s)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        const auto result = compare({fixture("piece.wav"), fixture(c.second)});
        ASSERT_EQ(result.exitStatus, 0) << result.standardError;
        const auto lines = splitLines(result.standardOutput);
        EXPECT_NE(lines.front(), "Idénticos: mismas muestras");
        EXPECT_TRUE(hasLine(lines, c.offset));
        const auto alignment = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with("Alineación: ");
        });
        // Stops the test before the iterator is dereferenced when the line is absent.
        ASSERT_NE(alignment, lines.end());
        // The start and the end of the line are checked against the same flag, so a line that
        // claims alignment and also says that no audio is shared fails.
        EXPECT_EQ(alignment->starts_with("Alineación: alineados"), c.aligned) << *alignment;
        EXPECT_EQ(alignment->ends_with("no comparten audio, se comparan desde el principio"), !c.aligned);
    }
}

TEST_F(CompareCommandTest, JsonCarriesEveryMeasurement) {
    const auto result = compare({"--json", fixture("piece.wav"), fixture("delayed.wav")});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const auto json = Json::parse(result.standardOutput);
    EXPECT_EQ(json["bitIdentical"], false);
    EXPECT_EQ(json["alignment"]["aligned"], true);
    EXPECT_EQ(json["alignment"]["offsetFrames"], 1234);
    EXPECT_DOUBLE_EQ(json["alignment"]["offsetSeconds"].get<double>(), 1234.0 / 44100.0);
    // Half of 44100 Hz, the Nyquist frequency both files have in common.
    EXPECT_EQ(json["commonBandLimit"], 22050.0);
    EXPECT_EQ(json["sampleRatesDiffer"], false);
    // The delayed file is 1234 frames longer, but only the 6 s found in both count as overlap.
    EXPECT_DOUBLE_EQ(json["overlapSeconds"].get<double>(), 6.0);
    for (const char* side : {"first", "second"}) {
        SCOPED_TRACE(side);
        EXPECT_TRUE(json[side]["quality"].is_object());
        EXPECT_TRUE(json[side]["presentation"]["title"].is_string());
        EXPECT_EQ(json[side]["info"]["sampleRate"], 44100.0);
    }
    EXPECT_EQ(json["first"]["file"], fixture("piece.wav"));
    EXPECT_EQ(json["second"]["decodedFrameCount"], 6 * 44100 + 1234);
    const auto& bands = json["bands"];
    // The limits are checked on the second band and on the last, which is open at the top and so
    // has null as its upper limit.
    ASSERT_EQ(bands.size(), 6u);
    EXPECT_EQ(bands[1]["lowerFrequency"], 4000.0);
    EXPECT_EQ(bands[1]["upperFrequency"], 8000.0);
    EXPECT_TRUE(bands[5]["upperFrequency"].is_null());
    // Exact zeros are expected because the offset is taken out before the bands are compared; a
    // comparison from the two beginnings would set the piece against its delayed copy.
    for (const auto& band : bands)
        EXPECT_EQ(band["meanDifference"], 0.0);
}

// A missing file gives status 1, with its name on standard error and the JSON error on standard
// output. Misuse gives status 2 and prints nothing on standard output.
TEST_F(CompareCommandTest, FailuresAndMisuseEndAsTheOtherCommandsDo) {
    const auto missing = compare({"--json", fixture("piece.wav"), fixture("missing.wav")});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_NE(missing.standardError.find("missing.wav"), std::string::npos);
    EXPECT_EQ(Json::parse(missing.standardOutput)["error"]["case"], "fileNotFound");

    struct Case {
        std::vector<std::string> arguments;
        const char* problem;
    };
    // One file and three files are both refused, and --channel, which analyze accepts, is an
    // unknown option here.
    const Case misuse[] = {
        {{}, "Faltan los dos archivos."},
        {{fixture("piece.wav")}, "Falta el segundo archivo."},
        {{fixture("piece.wav"), fixture("piece.wav"), fixture("piece.wav")}, "Indique solo dos archivos."},
        {{"--channel", "0", fixture("piece.wav"), fixture("piece.wav")}, "Opción desconocida: channel"},
        {{"--decoder", "ninguno", fixture("piece.wav"), fixture("piece.wav")}, "ninguno"},
    };
    for (const Case& c : misuse) {
        SCOPED_TRACE(c.problem);
        const auto result = compare(c.arguments);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_NE(result.standardError.find(c.problem), std::string::npos) << result.standardError;
        EXPECT_NE(result.standardError.find("Uso: tonaro-cli compare"), std::string::npos);
        EXPECT_TRUE(result.standardOutput.empty());
    }

    // Help that was asked for goes to standard output with status 0, whereas after misuse the same
    // usage text goes to standard error.
    const auto help = compare({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.standardOutput.find("Uso: tonaro-cli compare"), std::string::npos);
    const auto overall = runProcess({TONARO_CLI_PATH, "--help"});
    EXPECT_NE(overall.standardOutput.find("tonaro-cli compare"), std::string::npos);
}

} // namespace
