/*
 * Checks how a verdict is worded for people in the JSON of "analyze", its plain text, the lines of
 * "scan" and the CSV report. The tests run the program on one small generated library with a
 * genuine file, a fake one and a broken one, built when a test first asks for it. The broken file
 * makes a scan of the whole library exit with 1 even when everything else works. Since the library
 * is shared, tests only read it and write their reports elsewhere.
 */
#include "cli/CliProcess.h"
#include "support/AudioFixtures.h"
#include "support/Process.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <sstream>

using namespace tonaro::testing;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// A small library generated once: full-band noise (genuine lossless), the same noise through a steep 16 kHz
// low-pass (fake lossless) one folder down, and a file no decoder opens.
struct Library {
    // Must stay the first member: the paths below are initialised from it, in order of
    // declaration.
    TemporaryDirectory folder;
    fs::path root = folder / "biblioteca";
    fs::path genuine = root / "ruido.flac";
    fs::path fake = root / "Disco 2" / "paso-bajo.flac";
    fs::path broken = root / "roto.flac";

    Library() {
        // Creates the library's root as well, as the parent of "Disco 2", so the files written
        // directly in the root have a place to go.
        fs::create_directories(fake.parent_path());
        // The fixed seed (s=7) makes the same noise on every run, so the verdicts the tests expect
        // do not vary.
        generateWithFFmpeg({"-f", "lavfi", "-i", "anoisesrc=d=6:c=white:r=44100:a=0.5:s=7", "-ac", "2",
                            "-sample_fmt", "s16"},
                           genuine);
        auto sox = runProcess({"sox", genuine.string(), fake.string(), "sinc", "-16k"});
        // Throwing stops the test that asked for the library. The static in library() then counts
        // as not initialised, and the next call tries to build it again.
        if (sox.exitStatus != 0)
            throw std::runtime_error("sox could not write the low-passed fixture: " + sox.standardError);
        writeBytes(broken, "esto no es audio");
    }
};

// Built on the first call and kept until the program exits, so tests that do not need the library
// do not pay for ffmpeg and sox.
const Library& library() {
    static const Library shared;
    return shared;
}

ProcessResult run(const std::string& command, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), command);
    return runCli(std::move(arguments));
}

// Returning a set lets a test compare the fields as a whole, so an extra field fails as well as a
// missing one.
std::set<std::string> keys(const json& object) {
    std::set<std::string> names;
    for (auto it = object.begin(); it != object.end(); ++it)
        names.insert(it.key());
    return names;
}

// The header row expected word for word: eleven columns separated by semicolons.
constexpr const char* csvHeader =
    "ruta;carpeta;archivo;veredicto;categoria;sospechoso;codec;bitrate_kbps;muestreo_hz;corte_hz;huecos";

} // namespace

TEST(PresentationCommandTests, AnalyzeJsonPresentsTheVerdict) {
    struct Case {
        fs::path file;
        std::string category, title, tone, headlinePrefix;
    };
    const std::vector<Case> cases{
        {library().fake, "fakeLossless", "Lossless falso", "negative", "FLAC falso: viene de "},
        {library().genuine, "lossless", "Lossless genuino", "positive", "FLAC lossless genuino"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        auto result = run("analyze", {"--json", c.file.string()});
        ASSERT_EQ(result.exitStatus, 0) << result.standardError;
        const json presentation = json::parse(result.standardOutput)["presentation"];
        // Stops here if the field is missing or null, because reading texts out of it below would
        // throw.
        ASSERT_TRUE(presentation.is_object()) << result.standardOutput;
        EXPECT_EQ(keys(presentation),
                  (std::set<std::string>{"category", "title", "tone", "headline", "explanation", "evidence",
                                         "confidenceLabel", "steepnessLabel", "bitDepthLabel"}));
        EXPECT_EQ(presentation["category"], c.category);
        EXPECT_EQ(presentation["title"], c.title);
        EXPECT_EQ(presentation["tone"], c.tone);
        // Searching backwards from position 0 can match only at the start, so this means "begins
        // with". What follows the prefix is left open.
        EXPECT_EQ(presentation["headline"].get<std::string>().rfind(c.headlinePrefix, 0), 0u)
            << presentation["headline"];
        EXPECT_FALSE(presentation["explanation"].get<std::string>().empty());
        EXPECT_FALSE(presentation["evidence"].get<std::string>().empty());
        EXPECT_EQ(presentation["confidenceLabel"], "Confianza alta");
        EXPECT_EQ(presentation["bitDepthLabel"], "16 bits reales");
        // Only the unit is checked, since the figure depends on the measurement.
        EXPECT_NE(presentation["steepnessLabel"].get<std::string>().find(" dB"), std::string::npos);
    }
}

TEST(PresentationCommandTests, NoReportMeansNoPresentation) {
    // A time range is analysed without a verdict.
    auto result = run("analyze", {"--json", "--from", "1", "--to", "2", library().fake.string()});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const json output = json::parse(result.standardOutput);
    // Has to come before the lookup: indexing a constant JSON object with an absent key is
    // undefined. It also tells a field that is present and null from one left out.
    ASSERT_TRUE(output.contains("presentation"));
    EXPECT_TRUE(output["presentation"].is_null());
}

TEST(PresentationCommandTests, PlainAnalyzeOutputUsesThePresentedTexts) {
    // The same file is analysed twice, and the texts expected in the plain output are taken from
    // the JSON. The wording can change without touching this test as long as both outputs agree.
    auto asJson = run("analyze", {"--json", library().fake.string()});
    auto plain = run("analyze", {library().fake.string()});
    ASSERT_EQ(plain.exitStatus, 0) << plain.standardError;
    const json presentation = json::parse(asJson.standardOutput)["presentation"];
    const std::string& text = plain.standardOutput;
    // Includes the line end, so nothing may follow the headline on the verdict line.
    const std::string verdict = "Veredicto: " + presentation["title"].get<std::string>() + " · " +
                                presentation["headline"].get<std::string>() + "\n";
    EXPECT_NE(text.find(verdict), std::string::npos) << text;
    EXPECT_NE(text.find("Explicación: " + presentation["explanation"].get<std::string>() + "\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Evidencia: " + presentation["evidence"].get<std::string>() + "\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Confianza alta · Pendiente del corte: " +
                        presentation["steepnessLabel"].get<std::string>() +
                        " · Profundidad: 16 bits reales\n"),
              std::string::npos)
        << text;
}

TEST(PresentationCommandTests, ScanPrintsTheHeadlineOfEachFile) {
    // With several jobs the lines could come in any finishing order; one job makes the positions
    // below dependable.
    auto result = run("scan", {"--jobs", "1", library().root.string()});
    EXPECT_EQ(result.exitStatus, 1) << "the broken file fails";
    const auto output = splitLines(result.standardOutput);
    // One line per file plus a closing one, whose text is not checked.
    ASSERT_EQ(output.size(), 4u) << result.standardOutput;
    // One job finishes files in the natural path order: "Disco 2/paso-bajo", "roto", "ruido".
    EXPECT_EQ(output[0].rfind("FLAC falso: viene de ", 0), 0u) << output[0];
    // Two spaces separate the headline from the full path.
    EXPECT_NE(output[0].find("  " + library().fake.string()), std::string::npos) << output[0];
    EXPECT_EQ(output[1].rfind("Error: ", 0), 0u) << output[1];
    EXPECT_EQ(output[2], "FLAC lossless genuino  " + library().genuine.string());
}

// The report lists every file in the library's default order (by category, failures last), whatever order
// the files finished in, and the run's exit status still reflects the failed file.
TEST(PresentationCommandTests, ScanCsvWritesTheReportOfEveryFile) {
    // A folder outside the library, because a report inside the scanned folder is refused.
    TemporaryDirectory out;
    const fs::path report = out / "informe.csv";
    auto result = run("scan", {"--csv", report.string(), library().root.string()});
    EXPECT_EQ(result.exitStatus, 1) << result.standardError;
    const auto rows = splitLines(fileContents(report));
    ASSERT_EQ(rows.size(), 4u) << fileContents(report);
    EXPECT_EQ(rows[0], csvHeader);
    // The folder column is relative to the scanned root, so it is empty for a file directly in it
    // and "Disco 2" for the fake one. The match ends after the codec, leaving the measured numbers
    // open.
    EXPECT_EQ(rows[1].rfind("\"" + library().genuine.string() +
                                "\";\"\";\"ruido.flac\";\"FLAC lossless genuino\";"
                                "\"Lossless genuino\";no;FLAC;",
                            0),
              0u)
        << rows[1];
    EXPECT_EQ(
        rows[2].rfind("\"" + library().fake.string() + "\";\"Disco 2\";\"paso-bajo.flac\";\"FLAC falso: ", 0),
        0u)
        << rows[2];
    EXPECT_NE(rows[2].find("\"Lossless falso\";si;FLAC;"), std::string::npos) << rows[2];
    EXPECT_EQ(rows[3].rfind("\"" + library().broken.string() + "\";\"\";\"roto.flac\";", 0), 0u) << rows[3];
    // A file that could not be analysed keeps its row, with a dash for the codec, zeros for
    // bitrate, sample rate and cutoff, and 0.000 for the holes.
    EXPECT_NE(rows[3].find(";—;0;0;0;0.000"), std::string::npos) << rows[3];
}

TEST(PresentationCommandTests, ScanCsvInsideTheScannedFolderIsRefusedBeforeAnalysing) {
    const fs::path root = library().root;
    // The same place is given directly and through "..", so comparing the text of the paths would
    // not be enough. A subfolder and the root itself are covered too.
    const std::vector<fs::path> refused{root / "informe.csv", root / "Disco 2" / ".." / "informe.csv",
                                        root / "Disco 2" / "informe.csv", root};
    for (const fs::path& destination : refused) {
        SCOPED_TRACE(destination.string());
        auto result = run("scan", {"--csv", destination.string(), root.string()});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_TRUE(result.standardOutput.empty()) << "nothing is analysed: " << result.standardOutput;
        EXPECT_NE(result.standardError.find(
                      "Por seguridad, el reporte no se guarda dentro de la carpeta analizada."),
                  std::string::npos)
            << result.standardError;
        // Checked after every destination: a report left behind would also spoil the shared
        // library for other tests.
        EXPECT_FALSE(fs::exists(root / "informe.csv"));
        EXPECT_FALSE(fs::exists(root / "Disco 2" / "informe.csv"));
        EXPECT_TRUE(fs::is_directory(root));
    }
}

TEST(PresentationCommandTests, ScanCsvThatCannotBeWrittenFailsAfterTheScan) {
    TemporaryDirectory out;
    // The parent folder does not exist, and the last check confirms that no report appears there.
    const fs::path report = out / "no-existe" / "informe.csv";
    auto result = run("scan", {"--csv", report.string(), library().genuine.string()});
    EXPECT_EQ(result.exitStatus, 1) << "the only file is fine, so the failure is the report's";
    // The result is still printed, so a failed report does not cost the user the analysis.
    EXPECT_NE(result.standardOutput.find("FLAC lossless genuino"), std::string::npos)
        << result.standardOutput;
    EXPECT_NE(result.standardError.find("No se pudo guardar el reporte en "), std::string::npos)
        << result.standardError;
    EXPECT_FALSE(fs::exists(report));
}
