/*
 * Runs the command-line tool through runCli and holds its exit status, standard output and
 * standard error against fixed expectations. Each test starts its own runs and shares no state
 * with the others. Help text is checked first by itself, then serves as the reference that the
 * bash completion and the manual page must agree with. The last test generates one short tone and
 * passes it with accepted settings, whose effect is read from the JSON output, and with refused
 * ones, whose message and usage line are read from standard error.
 */
#include "cli/CliProcess.h"
#include "support/AudioFixtures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace tonaro::testing;
using nlohmann::json;

namespace {

// Characters, not bytes: the help is UTF-8 with accents and ellipses.
size_t characterCount(const std::string& utf8) {
    // In UTF-8 the second and later bytes of a character have the form 10xxxxxx, so masking with
    // 0xC0 leaves 0x80 for them alone. Counting the other bytes counts characters: "…" is E2 80 A6
    // and adds one, not three.
    size_t count = 0;
    for (const unsigned char byte : utf8)
        count += (byte & 0xC0) != 0x80;
    return count;
}

// The match is by bytes and case-sensitive, and an empty part is found in any text.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(HelpAndSettingsTests, VersionIsTheProjectVersion) {
    auto result = runCli({"--version"});
    EXPECT_EQ(result.exitStatus, 0);
    // The version macro is joined to its neighbours as adjacent literals, so the build must define
    // it as a quoted string. The comparison is exact: an extra line or a missing final newline
    // fails.
    EXPECT_EQ(result.standardOutput, "tonaro-cli " TONARO_PROJECT_VERSION "\n");
    EXPECT_TRUE(result.standardError.empty()) << result.standardError;
}

TEST(HelpAndSettingsTests, GeneralHelpGoesToStandardOutputAndAMissingCommandIsAUsageError) {
    auto help = runCli({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_TRUE(contains(help.standardOutput, "Uso: tonaro-cli <info|analyze|scan|png>"))
        << help.standardOutput;
    EXPECT_TRUE(contains(help.standardOutput, "tonaro-cli report [opciones] PARTE.jsonl…"))
        << help.standardOutput;

    // No arguments at all counts as wrong usage: the usage text goes to standard error, so a pipe
    // reading standard output receives nothing.
    auto missing = runCli({});
    EXPECT_EQ(missing.exitStatus, 2);
    EXPECT_TRUE(missing.standardOutput.empty());
    EXPECT_TRUE(contains(missing.standardError, "Uso: tonaro-cli")) << missing.standardError;
}

// Every command's help is Spanish from its first line to its last, lists each option and argument, and fits
// a terminal's 79 columns.
TEST(HelpAndSettingsTests, EachCommandsHelpIsSpanishAndComplete) {
    struct Case {
        std::string command;
        std::string usage;
        // Searched with two spaces in front, so an entry has to begin an indented column; a
        // mention in running text after a single space does not count.
        std::vector<std::string> entries;
    };
    const std::vector<Case> cases{
        {"info", "Uso: tonaro-cli info [opciones] ARCHIVO", {"--stream <N>", "--decoder <NOMBRE>", "--json"}},
        {"analyze",
         "Uso: tonaro-cli analyze [opciones] ARCHIVO",
         {"--fft <PUNTOS>", "--window <VENTANA>", "--channel <CANAL>", "--from <SEGUNDOS>",
          "--batch-settings", "--spectrogram-out <ARCHIVO>"}},
        {"scan",
         "Uso: tonaro-cli scan [opciones] RUTA…",
         {"--jsonl", "--jobs <N>", "--csv <ARCHIVO>", "--shard <K/N>"}},
        {"report",
         "Uso: tonaro-cli report [opciones] PARTE.jsonl…",
         {"--csv <ARCHIVO>", "--jsonl", "--root-map <ANTES=AHORA>", "PARTE.jsonl"}},
        {"png",
         "Uso: tonaro-cli png [opciones] ARCHIVO SALIDA",
         {"--palette <PALETA>", "--upper <DB>", "--lower <DB>", "--fft <PUNTOS>", "SALIDA"}},
    };
    for (const auto& c : cases) {
        for (const std::string flag : {"--help", "-h"}) {
            auto result = runCli({c.command, flag});
            ASSERT_EQ(result.exitStatus, 0) << c.command << " " << flag << ": " << result.standardError;
            const auto text = splitLines(result.standardOutput);
            // Has to stop the test, because front() on an empty vector is undefined.
            ASSERT_FALSE(text.empty());
            EXPECT_EQ(text.front(), c.usage);
            // The line breaks on both sides require the heading to stand alone on its line.
            for (const std::string heading : {"Opciones:", "Argumentos:"})
                EXPECT_TRUE(contains(result.standardOutput, "\n" + heading + "\n")) << result.standardOutput;
            for (const std::string english : {"Usage", "Options", "Arguments", "Displays"})
                EXPECT_FALSE(contains(result.standardOutput, english)) << result.standardOutput;
            for (const auto& entry : c.entries)
                EXPECT_TRUE(contains(result.standardOutput, "  " + entry)) << c.command << ": " << entry;
            EXPECT_TRUE(contains(result.standardOutput, "  -h, --help")) << result.standardOutput;
            // Measured in characters, since an accented line of 79 columns holds more than 79
            // bytes.
            for (const auto& line : text)
                EXPECT_LE(characterCount(line), 79u) << c.command << ": " << line;
        }
    }
}

// The bash completion offers each command exactly the options its help lists, and the manual page describes
// every one of them (its hyphens escaped, as groff needs).
TEST(HelpAndSettingsTests, CompletionAndManualPageNameEveryOption) {
    const std::string completion = fileContents(TONARO_SOURCE_DIR "/packaging/tonaro-cli.bash-completion");
    const std::string manual = fileContents(TONARO_SOURCE_DIR "/packaging/tonaro-cli.1");
    // An empty text would make each search below fail for a misleading reason.
    ASSERT_FALSE(completion.empty());
    ASSERT_FALSE(manual.empty());
    for (const std::string command : {"info", "analyze", "scan", "png", "report"}) {
        SCOPED_TRACE(command);
        std::set<std::string> listed;
        // An option entry starts with exactly two spaces and a hyphen; deeper indented
        // continuation lines are passed over. The name runs from "--" to the next space or comma:
        // "  --stream <N>" starts at 2, ends at 10 and gives "--stream". When nothing follows the
        // name, the end is npos and substr stops at the end of the line.
        for (const std::string& line : splitLines(runCli({command, "--help"}).standardOutput)) {
            const size_t start = line.find("--");
            if (line.starts_with("  -") && start != std::string::npos)
                listed.insert(line.substr(start, line.find_first_of(" ,", start) - start));
        }
        // Shows that the parsing above still fits the help's layout before the set is used as the
        // reference.
        ASSERT_TRUE(listed.contains("--help"));

        // Finds the command's branch label in the script. The line break and eight spaces are part
        // of the match, so indenting the completion file differently breaks this test.
        const size_t entry = completion.find("\n        " + command + ")");
        ASSERT_NE(entry, std::string::npos);
        // The searched text, options=", is 9 characters long, so the list begins right after its
        // opening quote and runs to the next quote.
        const size_t open = completion.find("options=\"", entry) + 9;
        std::istringstream words(completion.substr(open, completion.find('"', open) - open));
        std::set<std::string> offered;
        for (std::string word; words >> word;)
            offered.insert(word);
        // Equality works both ways: an option missing from the completion fails, and so does one
        // the help does not list. Order and repetition do not matter in a set.
        EXPECT_EQ(offered, listed);

        // Each hyphen gains a backslash, so "--batch-settings" is looked up as
        // "\-\-batch\-settings".
        for (const std::string& option : listed) {
            std::string escaped;
            for (const char character : option)
                escaped += character == '-' ? std::string("\\-") : std::string(1, character);
            EXPECT_TRUE(contains(manual, escaped)) << option;
        }
    }
}

// The transform sizes and windows the command line takes are exactly those of the settings types: every
// power of two from 256 to 16384 points and the three window names.
TEST(HelpAndSettingsTests, AnalyzeTakesEverySizeAndWindowOfTheSettingsAndNothingElse) {
    TemporaryDirectory folder;
    const auto file = folder / "1ch-8000Hz-1s.wav";
    generateWithFFmpeg({"-f", "lavfi", "-i", sineSource(440, 1, 8000)}, file);

    struct Accepted {
        std::vector<std::string> options;
        json fftSize;
        std::string window;
    };
    // Sizes are reported as exponents: 256 is 2^8, 2048 is 2^11 and 16384 is 2^14. The first case
    // leaves out the window and the last leaves out the size, so they also fix the defaults, hann
    // and 2048.
    const std::vector<Accepted> accepted{
        {{"--fft", "256"}, {{"log2", 8}}, "hann"},
        {{"--fft", "16384", "--window", "hamming"}, {{"log2", 14}}, "hamming"},
        {{"--fft", "2048", "--window", "blackmanHarris"}, {{"log2", 11}}, "blackmanHarris"},
        {{"--window", "hann"}, {{"log2", 11}}, "hann"},
    };
    for (const auto& c : accepted) {
        std::vector<std::string> arguments{"analyze", "--json", "--columns", "8"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(file.string());
        auto result = runCli(arguments);
        ASSERT_EQ(result.exitStatus, 0) << c.options.front() << ": " << result.standardError;
        const json output = json::parse(result.standardOutput);
        EXPECT_EQ(output["settings"]["fftSize"], c.fftSize) << c.options.front();
        EXPECT_EQ(output["settings"]["window"], c.window) << c.options.front();
    }

    struct Refused {
        std::vector<std::string> options;
        std::string message;
    };
    const std::string sizeMessage = "El tamaño de la DFT debe ser una potencia de dos entre 256 y 16384: ";
    // 128 and 32768 are powers of two just outside the range, 3000 is inside it but no power of
    // two, and "dos mil" is no number; each is quoted back as typed. "Hann" shows that window
    // names are case-sensitive.
    const std::vector<Refused> refused{
        {{"--fft", "128"}, sizeMessage + "128"},
        {{"--fft", "32768"}, sizeMessage + "32768"},
        {{"--fft", "3000"}, sizeMessage + "3000"},
        {{"--fft", "0"}, sizeMessage + "0"},
        {{"--fft", "-256"}, sizeMessage + "-256"},
        {{"--fft", "dos mil"}, sizeMessage + "dos mil"},
        {{"--window", "Hann"}, "Ventana desconocida: Hann (hann, hamming o blackmanHarris)."},
        {{"--window", "kaiser"}, "Ventana desconocida: kaiser (hann, hamming o blackmanHarris)."},
    };
    for (const std::string command : {"analyze", "png"}) {
        for (const auto& c : refused) {
            std::vector<std::string> arguments{command};
            arguments.insert(arguments.end(), c.options.begin(), c.options.end());
            arguments.push_back(file.string());
            // png also needs an output path; giving one leaves the refused setting as the only
            // thing wrong with the call.
            if (command == "png")
                arguments.push_back((folder / "refused.png").string());
            auto result = runCli(arguments);
            EXPECT_EQ(result.exitStatus, 2) << command << " " << c.options.back();
            // The usage line must directly follow the message and name the command that was run.
            EXPECT_TRUE(contains(result.standardError, c.message + "\nUso: tonaro-cli " + command))
                << result.standardError;
            EXPECT_TRUE(contains(result.standardError, "[--window hann|hamming|blackmanHarris]"));
        }
    }
}

} // namespace
