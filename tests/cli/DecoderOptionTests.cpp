#include "cli/CliProcess.h"
#include "support/AudioFixtures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

using namespace tonaro::testing;
using nlohmann::json;

namespace {

// One second of a 16-bit stereo tone as WAV (read by libsndfile and FFmpeg, not by UlvicAudioEngine) and as
// WavPack (read by UlvicAudioEngine), generated once for the suite.
struct Fixtures {
    TemporaryDirectory folder;
    std::filesystem::path wav = folder / "tono.wav";
    std::filesystem::path wavPack = folder / "tono.wv";

    Fixtures() {
        generateWithFFmpeg(
            {"-f", "lavfi", "-i", sineSource(1000, 1, 44100), "-ac", "2", "-sample_fmt", "s16"}, wav);
        generateWithFFmpeg({"-i", wav.string(), "-c:a", "wavpack"}, wavPack);
    }
};

const Fixtures& fixtures() {
    static const Fixtures shared;
    return shared;
}

ProcessResult run(const std::string& command, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), command);
    return runCli(std::move(arguments));
}

} // namespace

// The provider that opened the file is the one asked for, however its name is spelled, for both commands.
TEST(DecoderOptionTests, TheNamedProviderAloneOpensTheFile) {
    struct Case {
        std::string name;
        std::filesystem::path file;
        std::string provider;
    };
    const std::vector<Case> cases{{"ffmpeg", fixtures().wav, "FFmpeg"},
                                  {"FFmpeg", fixtures().wavPack, "FFmpeg"},
                                  {"libsndfile", fixtures().wav, "libsndfile"},
                                  {"LIBSNDFILE", fixtures().wav, "libsndfile"},
                                  // The libsndfile decoder's former name, which existing scripts still use.
                                  {"CoreAudio", fixtures().wav, "libsndfile"},
                                  {"coreaudio", fixtures().wav, "libsndfile"},
                                  {"ulvicaudioengine", fixtures().wavPack, "UlvicAudioEngine"}};
    for (const std::string command : {"info", "analyze"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(command + " --decoder " + c.name + " " + c.file.filename().string());
            auto result = run(command, {"--json", "--decoder", c.name, c.file.string()});
            ASSERT_EQ(result.exitStatus, 0) << result.standardError;
            const json output = json::parse(result.standardOutput);
            EXPECT_EQ(output["decoder"], c.provider);
            EXPECT_EQ(output["info"]["sampleRate"], 44100.0);
        }
    }
}

TEST(DecoderOptionTests, WithoutTheOptionTheRegistryChooses) {
    // The WAV goes to libsndfile first, so the FFmpeg case above shows the option at work.
    auto result = run("info", {"--json", fixtures().wav.string()});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(json::parse(result.standardOutput)["decoder"], "libsndfile");
}

// A provider that cannot read the file is not rescued by the others: the command fails with its error.
TEST(DecoderOptionTests, AProviderThatCannotReadTheFileFails) {
    for (const std::string command : {"info", "analyze"}) {
        SCOPED_TRACE(command);
        auto result = run(command, {"--json", "--decoder", "UlvicAudioEngine", fixtures().wav.string()});
        EXPECT_EQ(result.exitStatus, 1);
        const json output = json::parse(result.standardOutput);
        EXPECT_EQ(output["error"]["case"], "unsupportedFormat");
        EXPECT_NE(result.standardError.find("Formato no soportado: WAV"), std::string::npos)
            << result.standardError;
    }
}

// A scan restricted to one provider looks only for the files that provider claims.
TEST(DecoderOptionTests, ScanWithOneProviderAnalysesTheFilesItReads) {
    auto result =
        run("scan", {"--jsonl", "--decoder", "UlvicAudioEngine", fixtures().folder.path().string()});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    std::istringstream stream(result.standardOutput);
    std::vector<json> items;
    for (std::string line; std::getline(stream, line);)
        if (json item = json::parse(line); item["kind"] != "scan") // past the line describing the run
            items.push_back(std::move(item));
    ASSERT_EQ(items.size(), 1u) << result.standardOutput;
    EXPECT_EQ(std::filesystem::path(items[0]["file"].get<std::string>()).filename(), "tono.wv");
    EXPECT_EQ(items[0]["outcome"], "analyzed");
}

TEST(DecoderOptionTests, AnUnknownOrMissingNameIsAUsageError) {
    for (const std::string command : {"info", "analyze", "scan"}) {
        for (const auto& arguments :
             std::vector<std::vector<std::string>>{{"--decoder", "Sox", fixtures().wav.string()},
                                                   {"--decoder", "", fixtures().wav.string()},
                                                   {fixtures().wav.string(), "--decoder"}}) {
            SCOPED_TRACE(command + " " + ::testing::PrintToString(arguments));
            auto result = run(command, arguments);
            EXPECT_EQ(result.exitStatus, 2);
            EXPECT_TRUE(result.standardOutput.empty()) << "nothing is analysed: " << result.standardOutput;
            EXPECT_NE(result.standardError.find("Uso: tonaro-cli " + command), std::string::npos);
        }
        auto result = run(command, {"--decoder", "Sox", fixtures().wav.string()});
        EXPECT_NE(result.standardError.find(
                      "Decodificador desconocido: Sox (libsndfile, UlvicAudioEngine o FFmpeg)."),
                  std::string::npos)
            << result.standardError;
    }
}

// The installed bash completion offers for --decoder the names the tool lists when it refuses one.
TEST(DecoderOptionTests, BashCompletionOffersTheKnownNames) {
    const std::string bashCompletion = "/usr/share/bash-completion/bash_completion";
    if (!std::filesystem::exists(bashCompletion))
        GTEST_SKIP() << "bash-completion is not installed";
    const std::string script = "source " + bashCompletion + " && source '" TONARO_COMPLETION_PATH "' && " +
                               "COMP_LINE='tonaro-cli info --decoder '; COMP_POINT=${#COMP_LINE}; " +
                               "COMP_WORDS=(tonaro-cli info --decoder ''); COMP_CWORD=3; " +
                               "_tonaro_cli tonaro-cli '' --decoder; echo \"${COMPREPLY[*]}\"";
    const auto result = runProcess({"bash", "-c", script});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput, "libsndfile UlvicAudioEngine FFmpeg\n");
}
