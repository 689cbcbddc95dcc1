/*
 * Runs the command-line program as a separate process on a small generated library and checks its
 * scan command from outside, by output lines, summary and exit status. The library is shared
 * between tests, and files for special cases go into temporary directories of their own. The
 * statuses expected are 0 for success, 1 when a file fails, 2 for wrong usage and 130 after an
 * interrupt. The interrupt test starts the process by hand, since it has to send a signal while
 * the scan is still producing output.
 */
#include "cli/CliProcess.h"
#include "support/AudioFixtures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tonaro::testing;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// A small library: three playable files (one of them nested), one that no decoder opens, and files the
// scan must not pick up (hidden, or not audio).
struct Library {
    TemporaryDirectory folder;
    fs::path root = folder / "música";

    Library() {
        fs::create_directories(root / "Disco 2");
        const auto tone = root / "track2.flac";
        generateWithFFmpeg({"-f", "lavfi", "-i", sineSource(1000, 3, 44100), "-sample_fmt", "s16"}, tone);
        fs::copy_file(tone, root / "Track10.flac");
        fs::copy_file(tone, root / "Disco 2" / "a.flac");
        fs::copy_file(tone, root / ".oculto.flac");
        // Valid audio under a text name, while roto.flac is text under an audio name: the name
        // decides whether a file is picked up, and the content whether it fails. Of the 6 files
        // here 4 are scanned, 3 analysed and 1 failed.
        fs::copy_file(tone, root / "notas.txt");
        writeBytes(root / "roto.flac", "esto no es audio");
    }
};

const Library& library() {
    // FFmpeg runs once, when a test first asks for the library. The tests rely on the same 4 files
    // being found, so none may add, change or delete anything in it.
    static const Library shared;
    return shared;
}

ProcessResult scan(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "scan");
    return runCli(std::move(arguments));
}

} // namespace

TEST(ScanCommandTests, JsonLinesGiveOneObjectPerAudioFileAndNothingElse) {
    auto result = scan({"--jsonl", library().root.string()});
    EXPECT_EQ(result.exitStatus, 1) << "a failed file makes the exit status 1";
    auto objects = splitLines(result.standardOutput);
    ASSERT_EQ(objects.size(), 5u) << result.standardOutput;
    // The first line describes the run: format, share, roots and number of files.
    const json run = json::parse(objects.front());
    EXPECT_EQ(run["format"], 1);
    EXPECT_EQ(run["kind"], "scan");
    EXPECT_EQ(run["shard"], (json{{"index", 1}, {"count", 1}}));
    EXPECT_EQ(run["roots"], json::array({library().root.string()}));
    EXPECT_EQ(run["files"], 4);
    objects.erase(objects.begin());
    std::map<std::string, json> byName;
    for (const auto& line : objects) {
        json item = json::parse(line);
        // Ten keys in total, together with the ten names looked up below, mean that no other key
        // can slip in.
        EXPECT_EQ(item.size(), 10u);
        for (const char* key : {"format", "kind", "file", "root", "relativePath", "shard", "outcome", "info",
                                "quality", "error"})
            EXPECT_TRUE(item.contains(key)) << key;
        EXPECT_EQ(item["format"], 1);
        EXPECT_EQ(item["kind"], "file");
        EXPECT_EQ(item["root"], library().root.string());
        EXPECT_EQ(fs::path(item["root"].get<std::string>()) / item["relativePath"].get<std::string>(),
                  fs::path(item["file"].get<std::string>()));
        byName[fs::path(item["file"].get<std::string>()).filename().string()] = item;
    }
    // With four lines read, four names also show that no name came twice. This precedes the
    // lookups because operator[] would add a null entry for an absent name.
    ASSERT_EQ(byName.size(), 4u);
    for (const char* name : {"track2.flac", "Track10.flac", "a.flac"}) {
        const json& item = byName[name];
        EXPECT_EQ(item["outcome"], "analyzed") << name;
        EXPECT_TRUE(item["error"].is_null());
        EXPECT_EQ(item["info"]["sampleRate"], 44100.0);
        EXPECT_TRUE(item["quality"].is_object());
    }
    const json& broken = byName["roto.flac"];
    EXPECT_EQ(broken["outcome"], "failed");
    EXPECT_TRUE(broken["info"].is_null());
    EXPECT_TRUE(broken["quality"].is_null());
    EXPECT_FALSE(broken["error"]["message"].get<std::string>().empty());
    EXPECT_NE(result.standardError.find("Archivos: 4"), std::string::npos)
        << "the summary goes to standard error";
}

TEST(ScanCommandTests, PlainOutputHasALinePerFileAndASummary) {
    auto result = scan({"--jobs", "1", library().root.string(), (library().root / "track2.flac").string()});
    auto output = splitLines(result.standardOutput);
    ASSERT_EQ(output.size(), 5u) << result.standardOutput;
    // One job finishes files in the natural path order: "Disco 2/a", "roto", "track2" (named twice, one row),
    // "Track10".
    EXPECT_NE(output[0].find("Disco 2/a.flac"), std::string::npos);
    EXPECT_NE(output[1].find("roto.flac"), std::string::npos);
    EXPECT_NE(output[1].find("Error: "), std::string::npos);
    EXPECT_NE(output[2].find("track2.flac"), std::string::npos);
    EXPECT_NE(output[3].find("Track10.flac"), std::string::npos);
    EXPECT_EQ(output[4].rfind("Archivos: 4 · Sospechosos: ", 0), 0u) << output[4];
    EXPECT_NE(output[4].find("Fallidos: 1"), std::string::npos);
}

TEST(ScanCommandTests, OverlappingPathsGiveOneRowPerFile) {
    TemporaryDirectory folder;
    const auto link = folder / "enlace";
    fs::create_directory_symlink(library().root, link);
    // The five arguments lead to the same four files: the root twice, the root through the link,
    // and a folder and a file inside it.
    auto result =
        scan({"--jsonl", library().root.string(), link.string(), (library().root / "Disco 2").string(),
              (library().root / "track2.flac").string(), library().root.string()});
    EXPECT_EQ(result.exitStatus, 1) << "roto.flac still fails";
    EXPECT_EQ(splitLines(result.standardOutput).size(), 1u + 4u) << "the run's line and one per file\n"
                                                                 << result.standardOutput;
    EXPECT_NE(result.standardError.find("Archivos: 4 ·"), std::string::npos) << result.standardError;
}

// Paths named on the command line that are missing or not files each get a failed row saying why; none is
// passed over, and a pipe without writer does not stop the run.
TEST(ScanCommandTests, NamedPathsThatAreNotFilesGiveFailedRowsWithTheirReason) {
    TemporaryDirectory folder;
    // Opening a pipe for reading normally blocks until a writer appears, so the command has to
    // look at the file type before it tries to read this path.
    ASSERT_EQ(::mkfifo((folder / "tubo.flac").c_str(), 0600), 0);
    // The link has an audio name but leads to a device whose data never ends. The expected message
    // names the link and gives the type of its target.
    fs::create_symlink("/dev/zero", folder / "cero.wav");
    struct Case {
        std::vector<std::string> paths;
        std::vector<std::string> messages;
    };
    const std::string missing = (folder / "no-existe").string();
    for (const auto& [paths, messages] :
         {Case{{missing}, {"No se encontró el archivo no-existe."}},
          Case{{(folder / "tubo.flac").string()},
               {"tubo.flac: no es un archivo normal (tubería con nombre)."}},
          Case{{(folder / "cero.wav").string(), "/dev/null"},
               {"cero.wav: no es un archivo normal (dispositivo de caracteres).",
                "null: no es un archivo normal (dispositivo de caracteres)."}}}) {
        SCOPED_TRACE(::testing::PrintToString(paths));
        auto result = scan(paths);
        EXPECT_EQ(result.exitStatus, 1);
        auto output = splitLines(result.standardOutput);
        ASSERT_EQ(output.size(), messages.size() + 1) << result.standardOutput;
        for (size_t i = 0; i < messages.size(); ++i) {
            EXPECT_EQ(output[i].rfind("Error: ", 0), 0u) << output[i];
            EXPECT_NE(result.standardOutput.find(messages[i]), std::string::npos) << result.standardOutput;
        }
        EXPECT_NE(output.back().find("Fallidos: " + std::to_string(messages.size())), std::string::npos)
            << output.back();
    }
}

TEST(ScanCommandTests, AnEmptyFolderScansNothingSuccessfully) {
    TemporaryDirectory empty;
    auto result = scan({empty.path().string()});
    // A named path that is missing gives status 1, but an existing folder with nothing to scan
    // counts as success.
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(splitLines(result.standardOutput).size(), 1u);
    EXPECT_EQ(result.standardOutput.rfind("Archivos: 0 ·", 0), 0u) << result.standardOutput;
}

TEST(ScanCommandTests, BadOptionsAreUsageErrors) {
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {}, {"--jobs", "0", "x"}, {"--jobs", "dos", "x"}, {"--bogus", "x"}}) {
        auto result = scan(arguments);
        // Status 2 keeps wrong usage apart from a failed file, which gives 1.
        EXPECT_EQ(result.exitStatus, 2) << ::testing::PrintToString(arguments);
        EXPECT_NE(result.standardError.find("Uso: tonaro-cli scan"), std::string::npos);
    }
}

TEST(ScanCommandTests, CtrlCStopsTheRunAndStillPrintsTheSummary) {
    TemporaryDirectory folder;
    for (int i = 0; i < 40; ++i)
        fs::copy_file(library().root / "track2.flac", folder / ("f" + std::to_string(i) + ".flac"));

    int output[2];
    ASSERT_EQ(pipe(output), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        close(output[1]);
        execl(TONARO_CLI_PATH, TONARO_CLI_PATH, "scan", "--jobs", "1", folder.path().c_str(), nullptr);
        // Reached only if execl fails. _exit skips the destructors and exit handlers inherited
        // from the test process, which could otherwise remove the folder the parent still uses.
        _exit(127);
    }
    // While the parent holds a write end, read would never report the end of the output and the
    // loop below would hang.
    close(output[1]);
    std::string text;
    char buffer[4096];
    bool signalled = false;
    while (true) {
        const ssize_t count = read(output[0], buffer, sizeof buffer);
        if (count <= 0)
            break;
        text.append(buffer, size_t(count));
        // The first full line shows that the scan is under way, with up to 39 files left. This
        // relies on the command passing lines on as files finish; output held back to the end
        // would make the signal come too late. `signalled` limits it to one SIGINT.
        if (!signalled && text.find('\n') != std::string::npos) { // the first file has finished
            kill(child, SIGINT);
            signalled = true;
        }
    }
    close(output[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the process ends by itself, not by the signal";
    // 130 is 128 + 2, the shell convention for a run ended by SIGINT, returned here as an ordinary
    // exit status.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    auto printed = splitLines(text);
    ASSERT_FALSE(printed.empty());
    const std::string& summary = printed.back();
    EXPECT_NE(summary.find(" de 40"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Interrumpido"), std::string::npos) << summary;
    // A full run would print 41 lines, 40 files and the summary, so fewer show that it stopped
    // early.
    EXPECT_LT(printed.size(), 41u);
}
