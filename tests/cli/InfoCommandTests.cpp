/*
 * Runs the info command on generated media and checks its JSON, its Spanish plain output, its
 * error messages and its exit statuses. One fixture builds two Matroska files once and shares them
 * among tests that only read them. The other gives each test a folder of its own, because those
 * tests create damaged, oddly named or unreadable inputs; its run method applies the checks common
 * to success and failure and returns the parsed JSON for closer comparison. All calls to the
 * command pass through the info helper.
 */
#include "cli/CliProcess.h"
#include "support/AudioFixtures.h"
#include "support/FileSnapshot.h"
#include "support/Process.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using tonaro::testing::runCli;
using tonaro::testing::runProcess;
using Json = nlohmann::json;

namespace {

// Takes the arguments by value, so putting the command name in front changes only this copy and
// callers can reuse their lists.
tonaro::testing::ProcessResult info(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "info");
    return runCli(std::move(arguments));
}

class InfoCommandTest : public ::testing::Test {
  protected:
    // Called once before the suite's first test. The tests share these files, so none of them may
    // change one.
    static void SetUpTestSuite() {
        folder = std::make_unique<tonaro::testing::TemporaryDirectory>();
        // Video, then a mono 44.1 kHz and a stereo 48 kHz FLAC stream, one second each.
        tonaro::testing::generateWithFFmpeg(
            {"-f",   "lavfi", "-i",      "testsrc=size=64x48:rate=10:duration=1",
             "-f",   "lavfi", "-i",      tonaro::testing::sineSource(440, 1, 44100),
             "-f",   "lavfi", "-i",      tonaro::testing::sineSource(1000, 1, 48000),
             "-map", "0:v",   "-map",    "1:a",
             "-map", "2:a",   "-c:v",    "mpeg4",
             "-c:a", "flac",  "-ac:a:1", "2"},
            *folder / "video-1ch-44100Hz-2ch-48000Hz.mkv");
        // Through a pipe FFmpeg cannot seek back to the header to fill in the duration once it is
        // known, so this file has none. Writing straight to a named file would store it and defeat
        // the purpose of the fixture.
        auto live = runProcess(
            {"sh", "-c",
             "ffmpeg -hide_banner -loglevel error -nostdin -f lavfi -i 'sine=duration=1' -c:a flac "
             "-f matroska pipe:1 > '" +
                 (*folder / "1ch-no-duration.mka").string() + "'"});
        ASSERT_EQ(live.exitStatus, 0) << live.standardError;
    }
    // Releases the folder when the suite ends instead of at program exit.
    static void TearDownTestSuite() { folder.reset(); }

    // Usable only between the suite's set-up and tear-down, as it dereferences the shared folder.
    static std::string fixture(const std::string& name) { return (*folder / name).string(); }

    // Static because each test gets a new fixture object while the files must outlive them all.
    static inline std::unique_ptr<tonaro::testing::TemporaryDirectory> folder;
};

TEST_F(InfoCommandTest, JsonGivesFileDecoderAndEveryInfoField) {
    const auto path = fixture("video-1ch-44100Hz-2ch-48000Hz.mkv");
    auto result = info({"--json", path});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const auto json = Json::parse(result.standardOutput);
    EXPECT_EQ(json["file"], path);
    EXPECT_EQ(json["decoder"], "FFmpeg");
    const auto& fields = json["info"];
    EXPECT_EQ(fields["codecName"], "FLAC");
    // Only the type is checked, because the size of a FLAC stream depends on how well the encoder
    // compresses it.
    EXPECT_TRUE(fields["bitrate"].is_number_integer());
    EXPECT_EQ(fields["sampleRate"], 44100.0);
    EXPECT_EQ(fields["bitsPerSample"], 16);
    EXPECT_EQ(fields["channelCount"], 1);
    // One second at 44100 Hz, which agrees with the duration of 1.0 below.
    EXPECT_EQ(fields["frameCount"], 44100);
    // Index and count cover audio streams only: the file holds three streams, and index 0 is the
    // one after the video.
    EXPECT_EQ(fields["streamIndex"], 0);
    EXPECT_EQ(fields["streamCount"], 2);
    EXPECT_EQ(fields["isLossless"], true);
    EXPECT_DOUBLE_EQ(fields["duration"].get<double>(), 1.0);
    // The ten names checked above are the whole object, so a field added to the output has to be
    // added here too.
    EXPECT_EQ(fields.size(), 10u);
}

TEST_F(InfoCommandTest, StreamOptionSelectsAmongAudioStreams) {
    auto result = info({"--stream", "1", "--json", fixture("video-1ch-44100Hz-2ch-48000Hz.mkv")});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const auto fields = Json::parse(result.standardOutput)["info"];
    // The index is the zero-based value given to --stream; the stereo layout and 48000 Hz confirm
    // that the second tone was really read.
    EXPECT_EQ(fields["streamIndex"], 1);
    EXPECT_EQ(fields["channelCount"], 2);
    EXPECT_EQ(fields["sampleRate"], 48000.0);
}

TEST_F(InfoCommandTest, AbsentValuesAreNull) {
    auto result = info({"--json", fixture("1ch-no-duration.mka")});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const auto fields = Json::parse(result.standardOutput)["info"];
    // Tells a null value from a missing key, and must come first: reading a missing key from a
    // const JSON object is undefined.
    ASSERT_TRUE(fields.contains("bitrate"));
    EXPECT_TRUE(fields["bitrate"].is_null());
    // An unknown length is reported as 0, not as null like the bitrate.
    EXPECT_EQ(fields["frameCount"], 0);
}

TEST_F(InfoCommandTest, PlainOutputUsesSpanishLabels) {
    auto result = info({"--stream", "1", fixture("video-1ch-44100Hz-2ch-48000Hz.mkv")});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    // Streams are numbered from one here, so --stream 1 reads "Pista: 2 de 2". The line break
    // added to each search makes the value end there, and the file appears by name without its
    // folder.
    for (const std::string line : {"Archivo: video-1ch-44100Hz-2ch-48000Hz.mkv", "Decodificador: FFmpeg",
                                   "Códec: FLAC", "Canales: Estéreo", "Pista: 2 de 2", "Sin pérdidas: sí",
                                   "Bits por muestra: 16 bits", "Muestras por canal: 48000"})
        EXPECT_NE(result.standardOutput.find(line + "\n"), std::string::npos) << line << "\n"
                                                                              << result.standardOutput;
}

// A stream the file does not have, or one that cannot exist, is refused with exit status 2 before anything is
// printed; the one-based number in the message is computed without overflow even at the largest index.
TEST_F(InfoCommandTest, StreamValuesTheFileDoesNotHaveAreRefused) {
    struct Case {
        std::string stream;
        std::string message;
        bool isUsageError; // a usage error prints its usage line and no JSON
    };
    // The message shows the index plus one. The largest signed 64-bit value, 9223372036854775807,
    // must therefore appear as 9223372036854775808, which no longer fits that type. A negative
    // number is already refused as an argument, before the file's streams matter.
    for (const auto& [stream, message, isUsageError] :
         {Case{"2", "La pista 3 no existe (hay 2).", false},
          Case{"9223372036854775807", "La pista 9223372036854775808 no existe (hay 2).", false},
          Case{"-1", "La pista debe ser un número entero desde 0: -1", true}}) {
        SCOPED_TRACE(stream);
        auto result = info({"--json", "--stream", stream, fixture("video-1ch-44100Hz-2ch-48000Hz.mkv")});
        EXPECT_EQ(result.exitStatus, 2);
        if (isUsageError) {
            EXPECT_EQ(result.standardOutput, "");
        } else {
            // With --json a stream error goes to both outputs: as an object on standard output and
            // as plain text on standard error.
            EXPECT_EQ(Json::parse(result.standardOutput),
                      (Json{{"error", {{"case", "invalidStream"}, {"message", message}}}}));
        }
        EXPECT_NE(result.standardError.find(message + "\n"), std::string::npos) << result.standardError;

        // Without --json standard output stays empty in every case, and an absent stream yields
        // the message alone, with no usage text after it.
        auto plain = info({"--stream", stream, fixture("video-1ch-44100Hz-2ch-48000Hz.mkv")});
        EXPECT_EQ(plain.exitStatus, 2);
        EXPECT_EQ(plain.standardOutput, "");
        if (isUsageError)
            EXPECT_TRUE(plain.standardError.starts_with(message + "\nUso: tonaro-cli info"))
                << plain.standardError;
        else
            EXPECT_EQ(plain.standardError, message + "\n");
    }
}

TEST_F(InfoCommandTest, BadUsageExitsWithTwo) {
    const auto path = fixture("video-1ch-44100Hz-2ch-48000Hz.mkv");
    // In order: no file, an option but no file, two files, a stream that is no number, an option
    // without its value, and an unknown option.
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {}, {"--json"}, {path, path}, {"--stream", "uno", path}, {"--stream"}, {"--bogus", path}}) {
        auto result = info(arguments);
        EXPECT_EQ(result.exitStatus, 2) << ::testing::PrintToString(arguments);
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_FALSE(result.standardError.empty());
    }
}

// Damaged and unusual inputs: a clear error or, for files that still decode, their facts; never a crash, and
// the input stays as it was.
class InfoBadInputTest : public ::testing::Test {
  protected:
    // Not static, so each test starts with an empty folder and cannot meet another test's files.
    tonaro::testing::TemporaryDirectory folder;

    // Runs `info --json` and checks what every outcome shares; returns the parsed output.
    Json run(const fs::path& path) {
        // Taken before the run and compared after it. Tests also pass paths that do not exist or
        // are folders, so the snapshot has to cope with those.
        const auto before = tonaro::testing::FileSnapshot::of(path);
        auto result = info({"--json", path.string()});
        EXPECT_TRUE(tonaro::testing::FileSnapshot::of(path) == before) << "the input was modified";
        // Status 2 belongs to usage errors; a bad input given with correct arguments must end in 0
        // or 1.
        EXPECT_TRUE(result.exitStatus == 0 || result.exitStatus == 1)
            << result.exitStatus << result.standardError;
        // The false argument makes a parse failure return a discarded value instead of throwing,
        // so the next check can print the faulty output.
        Json json = Json::parse(result.standardOutput, nullptr, false);
        EXPECT_FALSE(json.is_discarded()) << result.standardOutput;
        // Ties the status to the content: 0 comes with "info", and 1 comes without it.
        EXPECT_EQ(result.exitStatus == 0, json.contains("info")) << result.standardOutput;
        if (result.exitStatus == 1) {
            // FFmpeg's own log lines may come first.
            EXPECT_TRUE(result.standardError.ends_with(json["error"]["message"].get<std::string>() + "\n"))
                << result.standardError;
        }
        return json;
    }

    // The name's extension chooses the container and the codec argument chooses the encoder, so
    // the two have to fit together.
    fs::path generated(const std::string& name, const std::string& codec) {
        auto path = folder / name;
        tonaro::testing::generateWithFFmpeg(
            {"-f", "lavfi", "-i", tonaro::testing::sineSource(440, 2, 44100), "-c:a", codec}, path);
        return path;
    }
};

TEST_F(InfoBadInputTest, UnopenableInputsGiveTheirError) {
    fs::create_directory(folder / "carpeta");
    tonaro::testing::writeBytes(folder / "vacío.flac", "");
    struct Case {
        std::string name;
        std::string errorCase;
        std::string message;
    };
    // The empty file has no content to recognise, so the "FLAC" in its message can only come from
    // the extension. Whole objects are compared, which also rules out extra fields.
    for (const auto& [name, errorCase, message] :
         {Case{"no-existe.flac", "fileNotFound", "No se encontró el archivo no-existe.flac."},
          Case{"carpeta", "unreadableFile", "carpeta: no es un archivo normal (carpeta)."},
          Case{"vacío.flac", "unsupportedFormat", "Formato no soportado: FLAC."}}) {
        SCOPED_TRACE(name);
        const auto json = run(folder / name);
        EXPECT_EQ(json, (Json{{"error", {{"case", errorCase}, {"message", message}}}}));
    }
}

TEST_F(InfoBadInputTest, DamagedFilesNeverCrash) {
    // The fixed seed gives the same 65536 bytes on every run, so a failure can be repeated.
    std::mt19937 generator(7);
    std::string noise(64 * 1024, '\0');
    for (auto& byte : noise)
        byte = static_cast<char>(generator());
    tonaro::testing::writeBytes(folder / "ruido.flac", noise);
    // The returned JSON is ignored: both an error and decoded facts are acceptable, and run makes
    // the checks that matter.
    run(folder / "ruido.flac");

    const auto flac = generated("entero.flac", "flac");
    const auto mp3 = generated("entero.mp3", "libmp3lame");
    // Each format is cut once near its start and once halfway. The size_t in the small cuts gives
    // all four pairs one type, without which the list could not be deduced.
    for (const auto& [source, bytes] :
         {std::pair{flac, size_t{60}}, std::pair{flac, fs::file_size(flac) / 2}, std::pair{mp3, size_t{300}},
          std::pair{mp3, fs::file_size(mp3) / 2}}) {
        // The byte count keeps two cuts of the same source from overwriting each other.
        const auto truncated = folder / ("cortado-" + std::to_string(bytes) + source.extension().string());
        tonaro::testing::writeTruncatedCopy(source, truncated, bytes);
        SCOPED_TRACE(truncated.filename().string());
        run(truncated);
    }
}

TEST_F(InfoBadInputTest, NameThatIsNotUtf8Opens) {
    // The bytes FF and FE never occur in valid UTF-8, though a Linux file name may hold them.
    const auto path = generated(std::string("tono-\xff\xfe.flac"), "flac");
    const auto json = run(path);
    ASSERT_TRUE(json.contains("info")) << json.dump();
    EXPECT_EQ(json["info"]["sampleRate"], 44100.0);
    // JSON text must be UTF-8, so each bad byte appears as U+FFFD, written EF BF BD. The reported
    // path therefore differs from the one that was opened.
    EXPECT_EQ(json["file"].get<std::string>(), (folder / "tono-\xef\xbf\xbd\xef\xbf\xbd.flac").string());
}

TEST_F(InfoBadInputTest, FileWithoutReadPermissionSaysPermissionDenied) {
    // Root can read a file whatever its permission bits say, so the expected error would not
    // occur.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not apply to root";
    const auto path = generated("cerrado.flac", "flac");
    // Removed only after the file has been generated. Deleting it later depends on the folder's
    // permissions, not on these.
    fs::permissions(path, fs::perms::none);
    EXPECT_EQ(run(path)["error"],
              (Json{{"case", "unreadableFile"},
                    {"message", "cerrado.flac: no se puede leer el archivo (permiso denegado)."}}));
}

} // namespace
