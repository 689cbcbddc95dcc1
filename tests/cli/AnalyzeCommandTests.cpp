/*
 * Runs the analyze command of the built tool as a separate process and judges it by its exit
 * status, its two output streams and, in one test, the matrix it writes. FFmpeg and sox generate
 * the audio on the first call of fixtures(), and the tests then share it read-only. analyze() puts
 * the command name before the arguments; analyzeJson() adds --json, expects success and returns
 * the parsed object. Expected columns, stretches and durations follow from ten-second sources at
 * 44.1 kHz, so another length or rate changes them. Status 0 means success, 1 a failed analysis or
 * missing file, 2 a refused value or usage error.
 */
#include "cli/CliProcess.h"
#include "support/AudioFixtures.h"
#include "support/Process.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <set>

using namespace tonaro::testing;
using nlohmann::json;

namespace {

// Ten seconds of stereo 16-bit noise at 44.1 kHz: full band, and the same through a steep 16 kHz low-pass
// (the trace an encoder leaves), generated once for the whole suite.
struct Fixtures {
    // Has to stay the first member: members are initialised in declaration order, and the paths
    // below are built from it.
    TemporaryDirectory folder;
    std::filesystem::path whiteNoise = folder / "2ch-44100Hz-16bit-white.flac";
    std::filesystem::path lowPassed = folder / "2ch-44100Hz-16bit-lowpass16k.flac";
    // The low-passed ten seconds, then the full-band ten: a file assembled from two sources.
    std::filesystem::path mixed = folder / "2ch-44100Hz-16bit-lowpass-then-white.flac";
    std::filesystem::path mono = folder / "1ch-44100Hz-16bit-white.flac";

    // The order of the steps matters: the low-pass and the downmix read the white noise, and the
    // mixed file reads both stereo files. A failing sox step throws with sox's own message, so no
    // test runs on a missing file.
    Fixtures() {
        // The fixed seed (s=7) asks for the same noise on every run, which keeps the expected
        // verdicts repeatable. Ten seconds at 44100 Hz are the 441000 frames the column count
        // below is computed from.
        generateWithFFmpeg({"-f", "lavfi", "-i", "anoisesrc=d=10:c=white:r=44100:a=0.5:s=7", "-ac", "2",
                            "-sample_fmt", "s16"},
                           whiteNoise);
        // The leading minus is part of sox's range syntax: "-16k" has only an upper edge, which
        // makes the sinc filter a low-pass.
        auto sox = runProcess({"sox", whiteNoise.string(), lowPassed.string(), "sinc", "-16k"});
        if (sox.exitStatus != 0)
            throw std::runtime_error("sox could not write the low-passed fixture: " + sox.standardError);
        // sox joins several inputs in the order given, so the seam lies at 10 s and the result
        // lasts 20 s.
        auto concatenated = runProcess({"sox", lowPassed.string(), whiteNoise.string(), mixed.string()});
        if (concatenated.exitStatus != 0)
            throw std::runtime_error("sox could not write the mixed fixture: " + concatenated.standardError);
        // "remix 1" keeps the first channel alone instead of averaging the two, so the mono file
        // is still full-band noise at its original level.
        auto downmixed = runProcess({"sox", whiteNoise.string(), mono.string(), "remix", "1"});
        if (downmixed.exitStatus != 0)
            throw std::runtime_error("sox could not write the mono fixture: " + downmixed.standardError);
    }
};

// The static local is built on the first call. If its constructor throws, it counts as not built:
// that test fails and the next call tries again.
const Fixtures& fixtures() {
    static const Fixtures shared;
    return shared;
}

ProcessResult analyze(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "analyze");
    return runCli(std::move(arguments));
}

// EXPECT is used because gtest's ASSERT macros need a function that returns void. After a failed
// status the output is still parsed, and output that is not JSON makes json::parse throw, which
// also fails the test.
json analyzeJson(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "--json");
    auto result = analyze(arguments);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    return json::parse(result.standardOutput);
}

// Comparing these sets ignores the order of the keys, but a key added to the output fails a test
// just as a removed one does.
std::set<std::string> keys(const json& object) {
    std::set<std::string> names;
    for (auto it = object.begin(); it != object.end(); ++it)
        names.insert(it.key());
    return names;
}

} // namespace

TEST(AnalyzeCommandTests, NoiseIsLosslessAndLowPassedNoiseIsFakeLossless) {
    // Kept non-const on purpose of lookup: on a mutable json, operator[] gives null for a missing
    // key, so the comparison fails cleanly instead of being undefined.
    json white = analyzeJson({fixtures().whiteNoise.string()});
    EXPECT_EQ(white["quality"]["verdict"]["case"], "lossless");
    EXPECT_EQ(white["quality"]["confidence"], "high");
    EXPECT_FALSE(white["evidence"]["isWall"].get<bool>());
    EXPECT_EQ(white["quality"]["effectiveBitDepth"], 16);

    json lowPassed = analyzeJson({fixtures().lowPassed.string()});
    EXPECT_EQ(lowPassed["quality"]["verdict"]["case"], "fakeLossless");
    EXPECT_EQ(lowPassed["quality"]["verdict"]["source"], "standard");
    EXPECT_TRUE(lowPassed["evidence"]["isWall"].get<bool>());
    // The cutoff is measured, not read from the file, so 15.5 to 16.5 kHz is accepted.
    EXPECT_NEAR(lowPassed["evidence"]["frequency"].get<double>(), 16000.0, 500.0);
    EXPECT_TRUE(lowPassed["quality"]["isSuspicious"].get<bool>());
}

TEST(AnalyzeCommandTests, JsonCarriesEveryPartWithTheChosenSettings) {
    // Channels count from 0, so channel 1 is the second of the two and is valid here.
    json result = analyzeJson({"--fft", "4096", "--window", "hamming", "--channel", "1", "--columns", "500",
                               fixtures().whiteNoise.string()});
    EXPECT_EQ(keys(result), (std::set<std::string>{"file", "decoder", "info", "settings", "layout", "evidence",
                                                   "segments", "quality", "presentation", "elapsedSeconds"}));
    EXPECT_EQ(result["file"], fixtures().whiteNoise.string());
    EXPECT_FALSE(result["decoder"].get<std::string>().empty());
    EXPECT_EQ(result["info"]["sampleRate"], 44100.0);
    EXPECT_EQ(result["info"]["channelCount"], 2);
    // The whole object is compared, so an extra key fails too: a run without --from and --to must
    // not report a timeRange. The size is stored as a power, 4096 being 2 to the 12th.
    EXPECT_EQ(result["settings"],
              json::parse(R"({"fftSize": {"log2": 12}, "window": "hamming", "channel": {"channel": {"_0": 1}},
                              "streamIndex": 0, "maximumColumnCount": 500})"));
    EXPECT_EQ(keys(result["layout"]),
              (std::set<std::string>{"columnCount", "binCount", "sampleRate", "duration"}));
    // A real transform of 4096 samples gives 4096 / 2 + 1 bins, with 0 Hz and the Nyquist
    // frequency both included.
    EXPECT_EQ(result["layout"]["binCount"], 2049);
    // The step is half a window: 436904 / 2048 is 213.3, cut to 213, and the window at the start
    // makes 214.
    EXPECT_EQ(result["layout"]["columnCount"],
              214); // (441000 − 4096) / 2048 + 1 windows, under the 500 limit
    EXPECT_DOUBLE_EQ(result["layout"]["duration"].get<double>(), 10.0);
    EXPECT_EQ(keys(result["evidence"]),
              (std::set<std::string>{"frequency", "kneeFrequency", "steepness", "levelAboveCutoff", "shoulderDrop",
                                     "isWall", "spectralHoleRatio", "wallCrossingShare", "lossySegmentFraction",
                                     "lossySegmentCutoff"}));
    EXPECT_EQ(keys(result["quality"]),
              (std::set<std::string>{"verdict", "confidence", "cutoffFrequency", "cutoffSteepness",
                                     "effectiveBitDepth", "declaredBitDepth", "declaredBitrate", "codecName",
                                     "sampleRate", "spectralHoleRatio", "wallCrossingShare", "finding",
                                     "isSuspicious", "hasPaddedBits"}));
    EXPECT_GE(result["elapsedSeconds"].get<double>(), 0.0);
}

// The map of stretches: contiguous over the whole file, a wall near 16 kHz in the low-passed first half and
// none in the full-band second half.
TEST(AnalyzeCommandTests, TheSegmentMapShowsWhereTheWallIs) {
    json result = analyzeJson({fixtures().mixed.string()});
    const json& segments = result["segments"];
    ASSERT_TRUE(segments.is_array());
    // Sixteen stretches over 20 s average 1.25 s, so eight of them fit before the seam at 10 s.
    ASSERT_EQ(segments.size(), 16u);
    // Holds the end of the previous stretch. Each start has to equal it, which rules out gaps and
    // overlaps, and after the loop it holds the end of the last stretch, to be compared with the
    // duration.
    double expectedStart = 0.0;
    int walls = 0;
    for (const json& segment : segments) {
        SCOPED_TRACE(segment.dump());
        EXPECT_EQ(keys(segment), (std::set<std::string>{"start", "end", "analysed", "wall", "wallFrequency"}));
        EXPECT_NEAR(segment["start"].get<double>(), expectedStart, 1e-9);
        expectedStart = segment["end"].get<double>();
        EXPECT_TRUE(segment["analysed"].get<bool>());
        // The small margin absorbs rounding of an end at exactly 10 s. A stretch lying across the
        // seam would count as second half and be expected to have no wall.
        const bool firstHalf = segment["end"].get<double>() <= 10.0 + 1e-6;
        EXPECT_EQ(segment["wall"].get<bool>(), firstHalf);
        if (firstHalf) {
            EXPECT_NEAR(segment["wallFrequency"].get<double>(), 16000.0, 500.0);
            ++walls;
        } else {
            // The key stays present with a null value when there is no wall, as the key check
            // above requires.
            EXPECT_TRUE(segment["wallFrequency"].is_null());
        }
    }
    // Fixes where the seam falls: a boundary that missed 10 s would leave fewer than eight
    // stretches in the first half.
    EXPECT_EQ(walls, 8);
    EXPECT_NEAR(expectedStart, result["layout"]["duration"].get<double>(), 1e-9);
    // Which rule decides is the verdict's business; the map is the same whatever it says.
    EXPECT_FALSE(result["presentation"]["evidence"].get<std::string>().empty());

    // A time range reports its stretches at their times in the file.
    json range = analyzeJson({"--from", "12", "--to", "20", "--columns", "200", fixtures().mixed.string()});
    // Four stretches share the 8 s between 12 and 20, so they are longer than those of the
    // whole-file run: 2 s on average.
    ASSERT_EQ(range["segments"].size(), 4u);
    EXPECT_NEAR(range["segments"][0]["start"].get<double>(), 12.0, 1e-9);
    EXPECT_NEAR(range["segments"][3]["end"].get<double>(), 20.0, 1e-3);

    // A file too short for stretches has an empty map.
    EXPECT_EQ(analyzeJson({"--columns", "50", fixtures().whiteNoise.string()})["segments"], json::array());
}

// Mid and side of a stereo file: the side of a file whose channels are equal is silent, so it has no verdict;
// both are refused for a mono file.
TEST(AnalyzeCommandTests, MidAndSideAnalyseTheSumAndTheDifferenceOfAStereoFile) {
    TemporaryDirectory folder;
    const auto dual = folder / "2ch-same.flac";
    // "remix 1 1" writes the one mono channel to both outputs, so left minus right is zero in
    // every sample while the sum keeps the noise.
    auto made = runProcess({"sox", fixtures().mono.string(), dual.string(), "remix", "1", "1"});
    ASSERT_EQ(made.exitStatus, 0) << made.standardError;
    json mid = analyzeJson({"--channel", "mid", "--columns", "100", dual.string()});
    EXPECT_EQ(mid["settings"]["channel"], json::parse(R"({"mid": {}})"));
    EXPECT_EQ(mid["quality"]["verdict"]["case"], "lossless");
    json side = analyzeJson({"--channel", "side", "--columns", "100", dual.string()});
    EXPECT_EQ(side["settings"]["channel"], json::parse(R"({"side": {}})"));
    EXPECT_TRUE(side["quality"].is_null()) << side["quality"];

    // The file exists and the option is well formed; only the channel count of the track rules it
    // out, hence status 2 with a JSON error and not a failed analysis.
    for (const char* channel : {"mid", "side"}) {
        auto refused = analyze({"--json", "--channel", channel, fixtures().mono.string()});
        EXPECT_EQ(refused.exitStatus, 2);
        EXPECT_EQ(json::parse(refused.standardOutput),
                  (json{{"error",
                         {{"case", "invalidChannel"},
                          {"message", std::string("«") + channel +
                                          "» necesita una pista estéreo: la pista tiene un solo canal."}}}}));
    }
}

TEST(AnalyzeCommandTests, ATimeRangeAnalysesThatSpanWithoutAVerdict) {
    json result = analyzeJson({"--from", "2", "--to", "4.5", fixtures().lowPassed.string()});
    EXPECT_TRUE(result["quality"].is_null());
    // The layout describes the span and not the file: 4.5 − 2 = 2.5 s.
    EXPECT_DOUBLE_EQ(result["layout"]["duration"].get<double>(), 2.5);
    EXPECT_EQ(result["settings"]["timeRange"], json::parse("[2.0, 4.5]"));
    EXPECT_TRUE(result["evidence"].is_object()) << "the evidence is still measured on the span";
}

// Reads the written file by hand: 8 bytes of magic and version, 2 of header length, the header
// text, then the floats row by row.
TEST(AnalyzeCommandTests, SpectrogramOutIsANumpyFloat32MatrixOfColumnsByBins) {
    TemporaryDirectory out;
    const auto npy = out / "spectrogram.npy";
    json result = analyzeJson({"--fft", "1024", "--columns", "300", "--spectrogram-out", npy.string(),
                               fixtures().lowPassed.string()});
    const int64_t columns = result["layout"]["columnCount"], bins = result["layout"]["binCount"];
    // The limit is really reached: with a half-window step of 512, (441000 − 1024) / 512 + 1 would
    // give 860 columns. The bins are 1024 / 2 + 1 = 513.
    ASSERT_EQ(columns, 300);
    ASSERT_EQ(bins, 513);

    const std::string bytes = fileContents(npy);
    // fileContents() returns an empty string for a file it cannot read, so this has to stop the
    // test before bytes 8 and 9 are indexed.
    ASSERT_GE(bytes.size(), 10u);
    // The length is passed because the last byte is zero; without it the string would end before
    // that byte.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x93NUMPY\x01\x00", 8));
    // The length is little-endian. The casts keep a byte of 0x80 or more from turning negative
    // where char is signed. Bytes 0x76 0x00 would give 118, and 10 + 118 = 128 is a multiple of
    // 64.
    const size_t headerLength = uint8_t(bytes[8]) | (uint8_t(bytes[9]) << 8);
    EXPECT_EQ((10 + headerLength) % 64, 0u) << "data aligned as NumPy writes it";
    const std::string header = bytes.substr(10, headerLength);
    EXPECT_NE(header.find("'descr': '<f4'"), std::string::npos) << header;
    EXPECT_NE(header.find("'fortran_order': False"), std::string::npos) << header;
    EXPECT_NE(header.find("'shape': (300, 513)"), std::string::npos) << header;
    EXPECT_EQ(header.back(), '\n');
    // An exact size, 300 × 513 × 4 = 615600 bytes after the header, rules out missing and trailing
    // data and keeps the reads of level() inside the string.
    ASSERT_EQ(bytes.size(), 10 + headerLength + size_t(columns * bins) * sizeof(float));

    // Row c is column c: the low-passed noise is loud below 16 kHz and at the floor near Nyquist in every
    // row.
    auto level = [&](int64_t column, int64_t bin) {
        // Copied byte by byte because the characters of a string may not be read through a float
        // pointer. With 513 bins, column 1 and bin 100 is float 613, at byte 2452 of the data.
        float value;
        std::memcpy(&value, bytes.data() + 10 + headerLength + size_t(column * bins + bin) * sizeof(float),
                    sizeof value);
        return value;
    };
    // Samples the start, the middle and nearly the end (columns 0, 150 and 298), so a matrix
    // written transposed or shifted would show. A bin is 44100 / 1024 = 43.07 Hz wide.
    for (int64_t column : {int64_t(0), columns / 2, columns - 2}) {
        EXPECT_GT(level(column, 100), -60.0f) << column;                          // about 4.3 kHz
        EXPECT_LT(level(column, bins - 2), level(column, 100) - 40.0f) << column; // about 22 kHz
    }
}

// Both objects are compared whole, so the two commands may not differ in a single field of the
// verdict or the file information.
TEST(AnalyzeCommandTests, BatchSettingsGiveTheVerdictScanGives) {
    json analyzed = analyzeJson({"--batch-settings", fixtures().lowPassed.string()});
    EXPECT_EQ(analyzed["settings"]["maximumColumnCount"], 1024);
    auto scan = runCli({"scan", "--jsonl", fixtures().lowPassed.string()});
    ASSERT_EQ(scan.exitStatus, 0) << scan.standardError;
    json scanned = json::parse(splitLines(scan.standardOutput).back()); // after the line describing the run
    EXPECT_EQ(scanned["quality"], analyzed["quality"]);
    EXPECT_EQ(scanned["info"], analyzed["info"]);
}

TEST(AnalyzeCommandTests, FailuresExitWithOneAndTheErrorAsJson) {
    TemporaryDirectory folder;
    const auto missing = folder / "missing.flac";
    const auto path = fixtures().whiteNoise.string();
    // An empty messagePart matches every text, since find("") returns 0; the missing file is
    // therefore judged by its error case alone. The two time ranges are invalid in themselves, one
    // too large and one reversed, and fail with status 1, unlike a well-formed range that holds no
    // audio.
    struct Case {
        std::vector<std::string> arguments;
        std::string errorCase;
        std::string messagePart;
    } cases[] = {
        {{missing.string()}, "fileNotFound", ""},
        {{"--from", "0", "--to", "1e300", path}, "analysisFailed", "Intervalo de tiempo no válido"},
        {{"--from", "5", "--to", "2", path}, "analysisFailed", "Intervalo de tiempo no válido"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errorCase);
        auto plain = analyze(c.arguments);
        EXPECT_EQ(plain.exitStatus, 1);
        // Without --json the error goes to standard error only, so a script reading standard
        // output gets nothing.
        EXPECT_TRUE(plain.standardOutput.empty()) << plain.standardOutput;
        EXPECT_NE(plain.standardError.find(c.messagePart), std::string::npos) << plain.standardError;

        auto arguments = c.arguments;
        arguments.insert(arguments.begin(), "--json");
        auto asJson = analyze(arguments);
        EXPECT_EQ(asJson.exitStatus, 1);
        json error = json::parse(asJson.standardOutput)["error"];
        EXPECT_EQ(error["case"], c.errorCase);
        EXPECT_NE(error["message"].get<std::string>().find(c.messagePart), std::string::npos);
    }
}

// A stream, channel or time range the file does not have is refused with exit status 2 before the analysis
// (never the mix analysed in its place); a negative stream is a usage error, as in "info".
TEST(AnalyzeCommandTests, StreamAndChannelValuesTheFileDoesNotHaveAreRefused) {
    const auto path = fixtures().whiteNoise.string();
    // Streams count from 0 in the option but from 1 in the message, so 3 is reported as 4, and the
    // largest 64-bit value as a number one past the signed range. Channels count from 0 in both.
    // The range from 2.5 to 2.50001 s covers 0.44 of a sample at 44.1 kHz and so holds none.
    struct Case {
        std::vector<std::string> options;
        std::string errorCase; // empty for a usage error, which prints no JSON
        std::string message;
    } cases[] = {
        {{"--stream", "3"}, "invalidStream", "La pista 4 no existe (hay 1)."},
        {{"--stream", "9223372036854775807"},
         "invalidStream",
         "La pista 9223372036854775808 no existe (hay 1)."},
        {{"--channel", "2"}, "invalidChannel", "El canal 2 no existe: la pista tiene 2 canales, del 0 al 1."},
        {{"--channel", "7"}, "invalidChannel", "El canal 7 no existe: la pista tiene 2 canales, del 0 al 1."},
        {{"--stream", "-1"}, "", "La pista debe ser un número entero desde 0: -1"},
        // A time range that holds no audio of the 10-second file, instead of one empty column.
        {{"--from", "10", "--to", "12"},
         "invalidTimeRange",
         "El intervalo de 10 a 12 s no contiene audio del archivo, que dura 10.000 s."},
        {{"--from", "-3", "--to", "0"},
         "invalidTimeRange",
         "El intervalo de -3 a 0 s no contiene audio del archivo, que dura 10.000 s."},
        {{"--from", "2.5", "--to", "2.50001"},
         "invalidTimeRange",
         "El intervalo de 2.5 a 2.50001 s no contiene audio del archivo, que dura 10.000 s."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        auto arguments = c.options;
        arguments.push_back(path);
        auto plain = analyze(arguments);
        EXPECT_EQ(plain.exitStatus, 2);
        EXPECT_EQ(plain.standardOutput, "");
        // The newline makes the message the whole first line, while leaving room for text after
        // it.
        EXPECT_TRUE(plain.standardError.starts_with(c.message + "\n")) << plain.standardError;

        arguments.insert(arguments.begin(), "--json");
        auto asJson = analyze(arguments);
        EXPECT_EQ(asJson.exitStatus, 2);
        // A usage error leaves standard output empty even with --json; only the refusals that
        // depend on the file are reported as JSON.
        if (c.errorCase.empty()) {
            EXPECT_EQ(asJson.standardOutput, "");
        } else {
            EXPECT_EQ(json::parse(asJson.standardOutput),
                      (json{{"error", {{"case", c.errorCase}, {"message", c.message}}}}));
        }
    }
    // The channels it has are still analysed.
    EXPECT_EQ(analyzeJson({"--channel", "1", "--columns", "20", path})["settings"]["channel"],
              json::parse(R"({"channel": {"_0": 1}})"));
    // And a range that overlaps the end is analysed up to the end.
    EXPECT_EQ(analyzeJson({"--from", "9.5", "--to", "30", "--columns", "20", path})["layout"]["duration"],
              0.5);
}

TEST(AnalyzeCommandTests, BadOptionsAreUsageErrors) {
    const auto path = fixtures().whiteNoise.string();
    // 32768 shows that being a power of two is not enough for --fft. --from needs --to beside it,
    // --batch-settings does not combine with --fft, and exactly one file has to be given.
    const std::vector<std::vector<std::string>> cases{
        {"--fft", "1000", path},
        {"--fft", "32768", path},
        {"--window", "kaiser", path},
        {"--channel", "-1", path},
        {"--channel", "left", path},
        {"--columns", "0", path},
        {"--from", "1", path},
        {"--batch-settings", "--fft", "4096", path},
        {"--bogus", path},
        {},
        {path, path},
    };
    for (const auto& arguments : cases) {
        auto result = analyze(arguments);
        EXPECT_EQ(result.exitStatus, 2) << ::testing::PrintToString(arguments);
        // The usage text has to appear for each of these, and that of analyze in particular.
        EXPECT_NE(result.standardError.find("Uso: tonaro-cli analyze"), std::string::npos);
    }
}

TEST(AnalyzeCommandTests, PlainOutputIsASpanishSummaryWithTheVerdict) {
    auto result = analyze({fixtures().lowPassed.string()});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    // The file was passed with its full path, but the summary names it without the folder.
    EXPECT_NE(result.standardOutput.find("Archivo: 2ch-44100Hz-16bit-lowpass16k.flac"), std::string::npos);
    EXPECT_NE(result.standardOutput.find("Veredicto: "), std::string::npos);
    EXPECT_NE(result.standardOutput.find("falso"), std::string::npos) << result.standardOutput;
}
