/*
 * Runs the command-line program once per refused output and checks that the refusal changes
 * nothing on disk. A single test builds a scratch folder with a real WAV, a pipe, folders, links
 * and an old picture, then walks a table of commands. It takes snapshots of the destination, the
 * input and the folder's names, and compares them after each run. The cases share that folder, so
 * each relies on the earlier runs having left it untouched.
 */
#include "support/AudioFixtures.h"
#include "support/Process.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using tonaro::testing::runProcess;

namespace {

// The kind of a path (not following a link), the bytes of a regular file and the names in a folder.
struct PathState {
    fs::file_type type = fs::file_type::none;
    std::string bytes;
    std::set<std::string> entries;

    static PathState of(const fs::path& path) {
        PathState state;
        state.type = fs::symlink_status(path).type();
        // Only regular files and folders are opened. A symbolic link keeps just its kind, since
        // the status does not follow it, and a pipe must not be read here: opening a FIFO for
        // reading blocks until a writer appears.
        if (state.type == fs::file_type::regular) {
            std::ifstream stream(path, std::ios::binary);
            state.bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
        } else if (state.type == fs::file_type::directory) {
            for (const auto& entry : fs::directory_iterator(path))
                state.entries.insert(entry.path().filename().string());
        }
        return state;
    }
    // Compares all three fields, so a link replaced by a regular file counts as a change even if
    // the bytes it led to are the same.
    friend bool operator==(const PathState&, const PathState&) = default;
};

// Outputs that every writing command refuses, with the reason it gives: pipes, folders and the analysed file
// under any name; a nonmatching extension for "png".
TEST(OutputRefusalTests, RefusedOutputsAreLeftAsTheyAre) {
    tonaro::testing::TemporaryDirectory scratch;
    const fs::path input = scratch / "song.wav";
    tonaro::testing::generateWithFFmpeg({"-f", "lavfi", "-i", tonaro::testing::sineSource(1000, 1, 44100)},
                                        input);
    fs::create_directory(scratch / "folder.png");
    // Needed so that "sub/../song.wav" resolves: the system looks up "sub" before it goes back up.
    fs::create_directory(scratch / "sub");
    fs::create_symlink(input, scratch / "link.png");
    // A hard link is a full name of its own, so resolving links in the path would not reveal that
    // it is the same file as song.wav.
    fs::create_hard_link(input, scratch / "hard.png");
    ASSERT_EQ(::mkfifo((scratch / "fifo.png").c_str(), 0600), 0);
    std::ofstream(scratch / "old.jpg") << "an older picture";
    const PathState original = PathState::of(input);

    const std::string pipe =
        "«fifo.png» es una tubería con nombre (FIFO), no un archivo; no se escribe en ella.";
    const std::string folder = "«folder.png» es una carpeta.";
    auto same = [](const std::string& name) {
        return "«" + name + "» es el mismo archivo que se analiza; no se sobrescribe.";
    };
    const std::string wav = input.string();
    struct Case {
        std::string destination;
        std::vector<std::string> arguments; // "OUT" stands for the destination
        std::string message;
    };
    // The image-writing commands put this before the reason; "scan" gives the bare reason.
    const std::string exported = "No se pudo exportar la imagen: ";
    const std::vector<Case> cases{
        {"fifo.png", {"png", wav, "OUT"}, exported + pipe},
        {"folder.png", {"png", wav, "OUT"}, exported + folder},
        {"song.wav", {"png", wav, "OUT"}, exported + same("song.wav")},
        {"link.png", {"png", wav, "OUT"}, exported + same("link.png")},
        {"hard.png", {"png", wav, "OUT"}, exported + same("hard.png")},
        {"sub/../song.wav", {"png", wav, "OUT"}, exported + same("song.wav")},
        {"old.jpg", {"png", wav, "OUT"}, exported + "El archivo de salida debe terminar en .png: «old.jpg»."},
        {"fifo.png", {"analyze", "--spectrogram-out", "OUT", wav}, exported + pipe},
        {"folder.png", {"analyze", "--spectrogram-out", "OUT", wav}, exported + folder},
        {"song.wav", {"analyze", "--spectrogram-out", "OUT", wav}, exported + same("song.wav")},
        {"link.png", {"analyze", "--spectrogram-out", "OUT", wav}, exported + same("link.png")},
        {"sub/../song.wav", {"analyze", "--spectrogram-out", "OUT", wav}, exported + same("song.wav")},
        {"fifo.png", {"scan", "--csv", "OUT", wav}, pipe},
        {"folder.png", {"scan", "--csv", "OUT", wav}, folder},
        {"hard.png", {"scan", "--csv", "OUT", wav}, same("hard.png")},
    };
    for (const Case& c : cases) {
        // Joining does not normalise the path, so the ".." reaches the program as written.
        const fs::path destination = scratch / c.destination;
        std::vector<std::string> arguments{TONARO_CLI_PATH};
        for (const std::string& argument : c.arguments)
            arguments.push_back(argument == "OUT" ? destination.string() : argument);
        SCOPED_TRACE(::testing::PrintToString(c.arguments) + " " + c.destination);
        const PathState before = PathState::of(destination);
        // For a folder the snapshot holds names only, enough to catch a stray file left beside the
        // destination.
        const PathState folderBefore = PathState::of(scratch.path());

        const auto result = runProcess(arguments);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.standardOutput, "");
        // The newline pins the end of the message, while other text may come before it.
        EXPECT_NE(result.standardError.find(c.message + "\n"), std::string::npos) << result.standardError;
        EXPECT_TRUE(PathState::of(destination) == before);
        // A write through link.png would land in the song, which the link's own snapshot cannot
        // show.
        EXPECT_TRUE(PathState::of(input) == original);
        EXPECT_TRUE(PathState::of(scratch.path()) == folderBefore);
    }
}

} // namespace
