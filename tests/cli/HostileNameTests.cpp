#include "cli/CliProcess.h"
#include "support/AudioFixtures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

using namespace tonaro::testing;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Names a file system allows and that a report or a terminal must not obey: spreadsheet formulas, bytes that
// are not UTF-8, and escape sequences that retitle and clear a terminal (and a C1 control, which some
// terminals obey too).
const std::string formulaName = R"(=HYPERLINK("http:\\x","x").wav)";
const std::string invalidName = "bad\xff\xfe.wav";
const std::string escapeName = "x\x1b]0;pwned\x07\x1b[2J.wav";
const std::string escapeShown = "x\\033]0;pwned\\007\\033[2J.wav";
const std::string c1Name = "y\xc2\x9b"
                           "2J.wav";
const std::string c1Shown = "y\\302\\2332J.wav";

// A folder of copies of one short stereo noise (a genuine verdict) under such names, one of them in a folder
// that looks like a formula.
struct Library {
    TemporaryDirectory folder;
    fs::path root = folder / "música";
    std::vector<std::string> names{formulaName, "+cmd|calc.wav", "@SUM(1).wav", "-2+3.wav",
                                   invalidName, "a.wav",         escapeName,    c1Name};

    Library() {
        fs::create_directories(root / "=carpeta");
        const fs::path tone = folder / "tono.wav";
        generateWithFFmpeg(stereoNoiseArguments(0.3, 44100, 1, {"-sample_fmt", "s16"}), tone);
        for (const auto& name : names)
            fs::copy_file(tone, root / name);
        fs::copy_file(tone, root / "=carpeta" / "b.wav");
    }
};

const Library& library() {
    static const Library shared;
    return shared;
}

// Runs the tool on a pseudo-terminal (util-linux "script"), as a user at a terminal does; returns what the
// terminal received, standard output and standard error together.
ProcessResult onTerminal(const std::vector<std::string>& arguments) {
    std::string command = shellQuoted(TONARO_CLI_PATH);
    for (const auto& argument : arguments) {
        command += ' ';
        command += shellQuoted(argument);
    }
    return runProcess({"script", "-qec", command, "/dev/null"});
}

// The report's cells, line by line, as bytes: ";" separates cells, double quotes enclose a cell (a doubled
// one stands for itself).
std::vector<std::vector<std::string>> cells(const std::string& report) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string cell;
    bool quoted = false;
    for (size_t index = 0; index < report.size(); ++index) {
        const char character = report[index];
        if (quoted) {
            if (character == '"' && index + 1 < report.size() && report[index + 1] == '"') {
                cell += '"';
                ++index;
            } else if (character == '"') {
                quoted = false;
            } else {
                cell += character;
            }
        } else if (character == '"') {
            quoted = true;
        } else if (character == ';') {
            record.push_back(std::exchange(cell, {}));
        } else if (character == '\n') {
            record.push_back(std::exchange(cell, {}));
            records.push_back(std::exchange(record, {}));
        } else {
            cell += character;
        }
    }
    return records;
}

// The rows of a report by their "ruta" cell.
std::map<std::string, std::vector<std::string>> rowsByPath(const std::string& report) {
    std::map<std::string, std::vector<std::string>> rows;
    auto records = cells(report);
    for (size_t index = 1; index < records.size(); ++index)
        rows[records[index].front()] = records[index];
    return rows;
}

} // namespace

// "scan --csv" and "report" write the same report, byte for byte: the "ruta" cell holds the path's exact
// bytes, the cells meant for reading show U+FFFD for bytes that are not UTF-8, and a text cell that a
// spreadsheet would run as a formula starts with an apostrophe. The JSON lines carry a path that is not
// UTF-8 exactly, so merging them, and merging what "report --jsonl" passes on, loses nothing.
TEST(HostileNameTests, ReportsNameTheRealFilesAndHoldNoFormulas) {
    TemporaryDirectory folder;
    const fs::path scanned = folder / "scan.csv";
    auto result = runCli({"scan", "--csv", scanned.string(), library().root.string()});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const std::string report = fileContents(scanned);
    auto rows = rowsByPath(report);
    ASSERT_EQ(rows.size(), library().names.size() + 1) << report;

    const std::map<std::string, std::string> shownNames{{formulaName, "'" + formulaName},
                                                        {"+cmd|calc.wav", "'+cmd|calc.wav"},
                                                        {"@SUM(1).wav", "'@SUM(1).wav"},
                                                        {"-2+3.wav", "'-2+3.wav"},
                                                        {invalidName, "bad\xef\xbf\xbd\xef\xbf\xbd.wav"},
                                                        {"a.wav", "a.wav"},
                                                        {escapeName, escapeName},
                                                        {c1Name, c1Name}};
    for (const auto& [name, shown] : shownNames) {
        SCOPED_TRACE(name);
        const auto row = rows.find((library().root / name).string());
        ASSERT_NE(row, rows.end()) << report;
        ASSERT_EQ(row->second.size(), 11u);
        EXPECT_EQ(row->second[1], "");
        EXPECT_EQ(row->second[2], shown);
        EXPECT_EQ(row->second[3], "PCM lossless genuino");
        EXPECT_EQ(row->second[8], "44100");
    }
    const auto nested = rows.find((library().root / "=carpeta" / "b.wav").string());
    ASSERT_NE(nested, rows.end()) << report;
    EXPECT_EQ(nested->second[1], "'=carpeta");
    EXPECT_EQ(nested->second[2], "b.wav");

    // The same report from the JSON lines of two shares, and again from what the merge passes on.
    std::vector<std::string> arguments{"report", "--jsonl", "--csv", (folder / "reunido.csv").string()};
    for (const char* share : {"1/2", "2/2"}) {
        auto part = runCli({"scan", "--jsonl", "--shard", share, library().root.string()});
        ASSERT_EQ(part.exitStatus, 0) << part.standardError;
        const fs::path file = folder / (std::string("parte") + share[0] + ".jsonl");
        writeBytes(file, part.standardOutput);
        arguments.push_back(file.string());
    }
    auto merged = runCli(arguments);
    EXPECT_EQ(merged.exitStatus, 0) << merged.standardError;
    EXPECT_EQ(fileContents(folder / "reunido.csv"), report);
    bool carriedBytes = false;
    for (const auto& line : splitLines(merged.standardOutput)) {
        const json object = json::parse(line);
        if (object.contains("fileBytes")) {
            carriedBytes = true;
            EXPECT_EQ(object["relativePathBytes"], "626164fffe2e776176") << line;
        }
    }
    EXPECT_TRUE(carriedBytes) << merged.standardOutput;
    writeBytes(folder / "pasado.jsonl", merged.standardOutput);
    auto again =
        runCli({"report", "--csv", (folder / "otra.csv").string(), (folder / "pasado.jsonl").string()});
    EXPECT_EQ(again.exitStatus, 0) << again.standardError;
    EXPECT_EQ(fileContents(folder / "otra.csv"), report);
}

// A codec name read from a part reaches the verdict and codec cells; it cannot make them formulas either.
TEST(HostileNameTests, ACodecNameFromAPartIsPlainTextInTheReport) {
    TemporaryDirectory folder;
    auto part = runCli({"scan", "--jsonl", (library().root / "a.wav").string()});
    ASSERT_EQ(part.exitStatus, 0) << part.standardError;
    std::string text;
    for (const auto& line : splitLines(part.standardOutput)) {
        json object = json::parse(line);
        if (object["kind"] == "file") {
            object["info"]["codecName"] = "=1+1";
            object["quality"]["codecName"] = "=1+1";
        }
        text += object.dump() + "\n";
    }
    writeBytes(folder / "parte.jsonl", text);
    auto result = runCli({"report", "--csv", (folder / "r.csv").string(), (folder / "parte.jsonl").string()});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    const auto records = cells(fileContents(folder / "r.csv"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1][3], "'=1+1 lossless genuino");
    EXPECT_EQ(records[1][6], "'=1+1");
}

// The report is never written inside an analysed folder, also through a symbolic link that does not point
// at anything yet (or a chain of them): the write would create the file where the chain ends.
TEST(HostileNameTests, ALinkIntoTheAnalysedFolderIsRefusedEvenDangling) {
    TemporaryDirectory folder;
    const fs::path root = folder / "música";
    fs::create_directories(root);
    fs::copy_file(library().root / "a.wav", root / "a.wav");
    fs::create_symlink("música/evil.csv", folder / "enlace.csv");
    fs::create_symlink("enlace.csv", folder / "cadena.csv");
    auto part = runCli({"scan", "--jsonl", root.string()});
    ASSERT_EQ(part.exitStatus, 0) << part.standardError;
    writeBytes(folder / "parte.jsonl", part.standardOutput);

    for (const char* link : {"enlace.csv", "cadena.csv"}) {
        for (const auto& arguments : std::vector<std::vector<std::string>>{
                 {"scan", "--csv", (folder / link).string(), root.string()},
                 {"report", "--csv", (folder / link).string(), (folder / "parte.jsonl").string()}}) {
            SCOPED_TRACE(::testing::PrintToString(arguments));
            auto result = runCli(arguments);
            EXPECT_EQ(result.exitStatus, 1);
            EXPECT_NE(result.standardError.find(
                          "Por seguridad, el reporte no se guarda dentro de la carpeta analizada."),
                      std::string::npos)
                << result.standardError;
            EXPECT_FALSE(fs::exists(root / "evil.csv"));
            EXPECT_TRUE(fs::is_symlink(folder / link));
        }
    }
}

// On a terminal, names (and what a part quotes from them) are shown with their control characters escaped,
// so a file cannot retitle or clear the screen; to a pipe they go out exact.
TEST(HostileNameTests, ATerminalShowsControlCharactersEscaped) {
    const std::string escaping = (library().root / escapeName).string();
    const std::string c1 = (library().root / c1Name).string();
    const struct {
        std::vector<std::string> arguments;
        std::string shown;
    } cases[] = {
        {{"info", escaping}, "Archivo: " + escapeShown},
        {{"analyze", escaping}, "Archivo: " + escapeShown},
        {{"scan", escaping}, "PCM lossless genuino  " + (library().root / escapeShown).string()},
        {{"info", c1}, "Archivo: " + c1Shown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        auto terminal = onTerminal(c.arguments);
        EXPECT_EQ(terminal.exitStatus, 0) << terminal.standardOutput;
        EXPECT_NE(terminal.standardOutput.find(c.shown), std::string::npos) << terminal.standardOutput;
        for (const char* raw : {"\x1b]", "\x07", "\x1b[2J", "\xc2\x9b"})
            EXPECT_EQ(terminal.standardOutput.find(raw), std::string::npos) << terminal.standardOutput;

        auto piped = runCli(c.arguments);
        EXPECT_EQ(piped.exitStatus, 0) << piped.standardError;
        const std::string name = fs::path(c.arguments.back()).filename().string();
        EXPECT_NE(piped.standardOutput.find(name), std::string::npos) << piped.standardOutput;
    }

    // A part's damaged line quotes what it holds; on a terminal its control characters are escaped too.
    TemporaryDirectory folder;
    auto part = runCli({"scan", "--jsonl", (library().root / "a.wav").string()});
    auto lines = splitLines(part.standardOutput);
    ASSERT_EQ(lines.size(), 2u) << part.standardOutput;
    json file = json::parse(lines[1]);
    file["quality"]["verdict"]["case"] = "\x1b]0;pwned\x07";
    writeBytes(folder / "parte.jsonl", lines[0] + "\n" + file.dump() + "\n");
    auto terminal = onTerminal({"report", "--jsonl", (folder / "parte.jsonl").string()});
    EXPECT_NE(terminal.standardOutput.find("veredicto desconocido: \\033]0;pwned\\007"), std::string::npos)
        << terminal.standardOutput;
    EXPECT_EQ(terminal.standardOutput.find("\x1b]"), std::string::npos) << terminal.standardOutput;
}
