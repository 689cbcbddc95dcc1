#include "cli/CliProcess.h"
#include "support/AudioFixtures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <set>

using namespace tonaro::testing;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr const char* reportHeader =
    "ruta;carpeta;archivo;veredicto;categoria;sospechoso;codec;bitrate_kbps;muestreo_hz;corte_hz;huecos\n";

// A library of 30 tiny files (0.2 s) in nested folders, of a few kinds so that the report has rows of
// several ranks: noise (lossless), noise low-passed at 11 kHz, silence (no verdict) and one broken file
// (failed row). Names mix cases and numbers to exercise the natural path order, and one holds a quote.
struct Library {
    TemporaryDirectory folder;
    fs::path root = folder / "biblioteca";
    std::vector<std::string> relativePaths;

    Library() {
        const fs::path sources = folder / "fuentes";
        fs::create_directories(sources);
        const std::vector<fs::path> kinds{sources / "2ch-44100Hz-noise.flac",
                                          sources / "2ch-44100Hz-lowpass11k.flac",
                                          sources / "1ch-44100Hz-silence.wav"};
        // One ffmpeg run writes the three kinds.
        generateWithFFmpeg({"-f",
                            "lavfi",
                            "-i",
                            "anoisesrc=d=0.2:c=white:r=44100:a=0.5:s=1",
                            "-f",
                            "lavfi",
                            "-i",
                            "anoisesrc=d=0.2:c=white:r=44100:a=0.5:s=3,lowpass=f=11000,lowpass=f=11000",
                            "-f",
                            "lavfi",
                            "-i",
                            "anullsrc=r=44100:cl=mono:d=0.2",
                            "-map",
                            "0",
                            "-ac",
                            "2",
                            "-sample_fmt",
                            "s16",
                            kinds[0].string(),
                            "-map",
                            "1",
                            "-ac",
                            "2",
                            "-sample_fmt",
                            "s16",
                            kinds[1].string(),
                            "-map",
                            "2"},
                           kinds[2]);
        const std::vector<std::string> folders{"", "Disco 2/", "disco 10/", "Ópera/Acto 1/"};
        for (int index = 0; index < 29; ++index) {
            const fs::path& kind = kinds[static_cast<size_t>(index) % kinds.size()];
            std::string name = folders[static_cast<size_t>(index) % folders.size()] +
                               (index % 2 ? "Pista " : "pista ") + std::to_string(index) +
                               (index == 7 ? " \"en vivo\"" : "") + kind.extension().string();
            fs::create_directories((root / name).parent_path());
            fs::copy_file(kind, root / name);
            relativePaths.push_back(name);
        }
        writeBytes(root / "roto.flac", "esto no es audio");
        relativePaths.push_back("roto.flac");
    }
};

const Library& library() {
    static const Library shared;
    return shared;
}

// Runs every share K/N of a scan of `root` with --jsonl and returns the files their output went to.
std::vector<fs::path> shardFiles(const fs::path& root, int count, const TemporaryDirectory& into,
                                 const std::string& prefix = "parte") {
    std::vector<fs::path> files;
    for (int index = 1; index <= count; ++index) {
        auto result = runCli({"scan", "--jsonl", "--shard",
                              std::to_string(index) + "/" + std::to_string(count), root.string()});
        EXPECT_LE(result.exitStatus, 1) << result.standardError;
        files.push_back(into / (prefix + std::to_string(index) + "de" + std::to_string(count) + ".jsonl"));
        writeBytes(files.back(), result.standardOutput);
    }
    return files;
}

std::vector<std::string> strings(const std::vector<fs::path>& paths) {
    std::vector<std::string> texts;
    for (const auto& path : paths)
        texts.push_back(path.string());
    return texts;
}

// The relative paths each share's file lines carry.
std::vector<std::set<std::string>> relativePathsByShare(const std::vector<fs::path>& files) {
    std::vector<std::set<std::string>> shares;
    for (const auto& file : files) {
        auto& share = shares.emplace_back();
        for (const auto& line : splitLines(fileContents(file))) {
            const json object = json::parse(line);
            if (object["kind"] == "file")
                share.insert(object["relativePath"].get<std::string>());
        }
    }
    return shares;
}

// The report and JSON lines of one ordinary scan of the whole library, made once.
struct WholeScan {
    TemporaryDirectory folder;
    fs::path csv = folder / "entera.csv";
    fs::path jsonl = folder / "entera.jsonl";
    WholeScan() {
        auto result = runCli({"scan", "--jsonl", "--csv", csv.string(), library().root.string()});
        EXPECT_EQ(result.exitStatus, 1) << "roto.flac fails\n" << result.standardError;
        writeBytes(jsonl, result.standardOutput);
    }
};

const WholeScan& wholeScan() {
    static const WholeScan shared;
    return shared;
}

// The outputs of every share of a division, and of 3 shares through a second mount point (a symbolic link
// to the library), each made when a test first asks for it; a test that changes one works on a copy.
class ShardScans {
  public:
    const std::vector<fs::path>& of(int count) {
        auto& files = byCount_[count];
        if (files.empty())
            files = shardFiles(library().root, count, folder_);
        return files;
    }
    const fs::path& mountPoint() const { return mountPoint_; }
    const std::vector<fs::path>& mounted() {
        if (mounted_.empty()) {
            fs::create_directory_symlink(library().root, mountPoint_);
            mounted_ = shardFiles(mountPoint_, 3, folder_, "montada");
        }
        return mounted_;
    }

  private:
    TemporaryDirectory folder_;
    fs::path mountPoint_ = folder_ / "montaje";
    std::map<int, std::vector<fs::path>> byCount_;
    std::vector<fs::path> mounted_;
};

ShardScans& shardScans() {
    static ShardScans shared;
    return shared;
}

// The share of a file is FNV-1a (64-bit) of its path below the root, spread by the jump consistent hash;
// computed here independently, so that a change of hash, which would split a fleet of mixed versions
// differently, cannot pass unnoticed.
// The "scan" line of an empty share K/N of a scan of /biblioteca, the count spelled as given.
std::string shareLine(int64_t index, const std::string& count) {
    return R"({"files":0,"format":1,"hash":"fnv1a64-jump","kind":"scan","roots":["/biblioteca"],"shard":{"count":)" +
           count + R"(,"index":)" + std::to_string(index) + "}}\n";
}

int64_t documentedShare(const std::string& relativePath, int64_t count) {
    uint64_t key = 14695981039346656037ull;
    for (unsigned char byte : relativePath)
        key = (key ^ byte) * 1099511628211ull;
    int64_t bucket = -1, next = 0;
    while (next < count) {
        bucket = next;
        key = key * 2862933555777941757ull + 1;
        next = int64_t(double(bucket + 1) * (double(1ll << 31) / double((key >> 33) + 1)));
    }
    return bucket + 1;
}

} // namespace

// Splitting into 1, 3 or 7 shares puts every file in exactly the share of the documented hash, and merging
// the shares gives byte for byte the report of one scan, and the JSON lines of one scan in the same order.
TEST(ReportCommandTests, MergedSharesGiveExactlyTheReportOfOneScan) {
    const std::string expected = fileContents(wholeScan().csv);
    ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 31) << expected;
    std::vector<std::string> wholeOrder;
    for (const auto& line : splitLines(fileContents(wholeScan().jsonl)))
        if (json::parse(line)["kind"] == "file")
            wholeOrder.push_back(json::parse(line)["file"]);

    for (int count : {1, 3, 7}) {
        SCOPED_TRACE(std::to_string(count) + " partes");
        TemporaryDirectory folder;
        const auto& shards = shardScans().of(count);
        std::set<std::string> seen;
        size_t total = 0;
        int64_t index = 0;
        for (const auto& share : relativePathsByShare(shards)) {
            ++index;
            total += share.size();
            seen.insert(share.begin(), share.end());
            for (const auto& relativePath : share)
                EXPECT_EQ(documentedShare(relativePath, count), index) << relativePath;
        }
        EXPECT_EQ(total, 30u) << "each file in one share only";
        EXPECT_EQ(seen,
                  std::set<std::string>(library().relativePaths.begin(), library().relativePaths.end()));

        // Shares given in any order.
        auto arguments = strings(shards);
        std::reverse(arguments.begin(), arguments.end());
        arguments.insert(arguments.begin(),
                         {"report", "--jsonl", "--csv", (folder / "reunido.csv").string()});
        auto merged = runCli(arguments);
        EXPECT_EQ(merged.exitStatus, 0) << merged.standardError;
        EXPECT_EQ(fileContents(folder / "reunido.csv"), expected);
        std::vector<std::string> mergedOrder;
        for (const auto& line : splitLines(merged.standardOutput))
            if (json::parse(line)["kind"] == "file")
                mergedOrder.push_back(json::parse(line)["file"]);
        EXPECT_EQ(mergedOrder, wholeOrder);
    }
}

// One ordinary scan's lines, and shards concatenated into one file, are read as well.
TEST(ReportCommandTests, OneScanOrConcatenatedSharesGiveTheSameReport) {
    TemporaryDirectory folder;
    auto fromScan =
        runCli({"report", "--csv", (folder / "de-scan.csv").string(), wholeScan().jsonl.string()});
    EXPECT_EQ(fromScan.exitStatus, 0) << fromScan.standardError;
    EXPECT_EQ(fileContents(folder / "de-scan.csv"), fileContents(wholeScan().csv));

    std::string joined;
    for (const auto& shard : shardScans().of(3))
        joined += fileContents(shard);
    writeBytes(folder / "juntas.jsonl", joined);
    auto fromJoined =
        runCli({"report", "--csv", (folder / "juntas.csv").string(), (folder / "juntas.jsonl").string()});
    EXPECT_EQ(fromJoined.exitStatus, 0) << fromJoined.standardError;
    EXPECT_EQ(fileContents(folder / "juntas.csv"), fileContents(wholeScan().csv));
}

// A missing share, a share given twice, a share of another division and inputs that are empty or cannot be
// read are named; the report is still written from what there is, and the exit status 3 says it is
// incomplete.
TEST(ReportCommandTests, MissingAndOverlappingSharesAreNamed) {
    TemporaryDirectory folder;
    const auto& shards = shardScans().of(3);
    const auto& other = shardScans().of(1);
    writeBytes(folder / "vacía.jsonl", "");
    struct Case {
        std::vector<fs::path> inputs;
        std::vector<std::string> messages;
    } cases[] = {
        {{shards[0], shards[2]}, {"Falta la parte 2 de 3."}},
        {{shards[0]}, {"Faltan las partes 2, 3 de 3."}},
        {{shards[0], shards[1], shards[2], shards[1]},
         {"La parte 2/3 aparece dos veces: " + shards[1].string() + ":1 y " + shards[1].string() + ":1.",
          "ya apareció en " + shards[1].string() + ":"}},
        {{shards[0], shards[1], shards[2], other[0]}, {"es la parte 1/1", "no son de la misma división"}},
        {{shards[0], shards[1], shards[2], folder / "vacía.jsonl", folder.path(), folder / "no-existe.jsonl"},
         {(folder / "vacía.jsonl").string() + ": está vacío.", folder.path().string() + ": no se puede leer.",
          (folder / "no-existe.jsonl").string() + ": no se puede leer."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(strings(c.inputs)));
        auto arguments = strings(c.inputs);
        arguments.insert(arguments.begin(), {"report", "--csv", (folder / "r.csv").string()});
        auto result = runCli(arguments);
        EXPECT_EQ(result.exitStatus, 3);
        for (const auto& message : c.messages)
            EXPECT_NE(result.standardError.find(message), std::string::npos) << result.standardError;
        EXPECT_TRUE(fs::exists(folder / "r.csv"));
        fs::remove(folder / "r.csv");
    }
}

// A line cut short (a shard copied while its scan was still writing) is named by file and line and skipped;
// the lines around it are kept.
TEST(ReportCommandTests, ATruncatedLineIsReportedWithItsPositionAndSkipped) {
    TemporaryDirectory folder;
    const std::vector<fs::path> shards{folder / "parte.jsonl"};
    const auto lines = splitLines(fileContents(shardScans().of(1).front()));
    ASSERT_EQ(lines.size(), 31u);
    std::string damaged;
    for (size_t index = 0; index < lines.size(); ++index)
        damaged += (index == 4 ? lines[index].substr(0, lines[index].size() / 2) : lines[index]) + "\n";
    // And the last line without its end, as a copy taken mid-write leaves it.
    damaged += lines.back().substr(0, 40);
    writeBytes(shards[0], damaged);

    auto result = runCli({"report", "--jsonl", shards[0].string()});
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_NE(result.standardError.find(shards[0].string() + ":5: línea dañada"), std::string::npos)
        << result.standardError;
    EXPECT_NE(result.standardError.find(shards[0].string() + ":32: línea dañada"), std::string::npos)
        << result.standardError;
    EXPECT_NE(result.standardError.find("anunció 30 archivos y trae 29"), std::string::npos)
        << result.standardError;
    EXPECT_EQ(splitLines(result.standardOutput).size(), 1u + 29u);
}

// Two mount points of one tree (here a symbolic link to the library) give the same partition, and the
// shares scanned through the other one merge into the same report once its root is mapped.
TEST(ReportCommandTests, TwoMountPointsGiveTheSamePartition) {
    TemporaryDirectory folder;
    const fs::path& mountPoint = shardScans().mountPoint();
    const auto& mounted = shardScans().mounted();
    EXPECT_EQ(relativePathsByShare(shardScans().of(3)), relativePathsByShare(mounted));

    auto arguments = strings(mounted);
    arguments.insert(arguments.begin(),
                     {"report", "--root-map", mountPoint.string() + "=" + library().root.string(), "--csv",
                      (folder / "r.csv").string()});
    auto result = runCli(arguments);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(fileContents(folder / "r.csv"), fileContents(wholeScan().csv));

    // Without the mapping the rows name the other mount point.
    arguments.erase(arguments.begin() + 1, arguments.begin() + 3);
    result = runCli(arguments);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_NE(fileContents(folder / "r.csv").find(mountPoint.string()), std::string::npos);
}

TEST(ReportCommandTests, BadSharesAndMissingInputsAreUsageErrors) {
    for (const std::string value : {"0/3", "4/3", "a/b"}) {
        auto result = runCli({"scan", "--shard", value, library().root.string()});
        EXPECT_EQ(result.exitStatus, 2) << value;
        EXPECT_NE(result.standardError.find("--shard debe ser K/N con 1 ≤ K ≤ N"), std::string::npos)
            << result.standardError;
    }
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"report", "x.jsonl"}, {"report", "--jsonl", "--root-map", "a", "x"}}) {
        auto result = runCli(arguments);
        EXPECT_EQ(result.exitStatus, 2) << ::testing::PrintToString(arguments);
        EXPECT_NE(result.standardError.find("Uso: tonaro-cli report"), std::string::npos);
    }
}

// The report obeys the rules of "scan --csv": never inside an analysed folder, never over one of its inputs.
TEST(ReportCommandTests, TheReportIsRefusedWhereScanWouldRefuseIt) {
    const auto& shards = shardScans().of(1);
    for (const fs::path& destination : {library().root / "r.csv", shards[0]}) {
        auto result = runCli({"report", "--csv", destination.string(), shards[0].string()});
        EXPECT_EQ(result.exitStatus, 1) << destination;
        EXPECT_FALSE(result.standardError.empty());
    }
    EXPECT_FALSE(fs::exists(library().root / "r.csv"));
    EXPECT_EQ(splitLines(fileContents(shards[0])).size(), 31u);
}

// A share count beyond what "scan --shard" accepts (at most 1 000 000) makes its line damaged instead of
// being believed, and the shares that are missing are named as ranges, so neither the work nor the text grows
// with a declared count.
TEST(ReportCommandTests, DeclaredShareCountsAreCheckedAndMissingSharesNamedAsRanges) {
    TemporaryDirectory folder;
    struct Case {
        std::vector<std::pair<int64_t, std::string>> shares; // index and count of each "scan" line
        std::string message;
    } cases[] = {
        {{{1, "9000000000000000000"}},
         ":1: línea de ejecución dañada («shard» no es una parte válida (K/N con "
         "1 ≤ K ≤ N ≤ 1000000))."},
        {{{1, "10000000"}}, ":1: línea de ejecución dañada («shard» no es una parte válida"},
        {{{1, "1000001"}}, ":1: línea de ejecución dañada («shard» no es una parte válida"},
        {{{1, "1000000"}}, "Faltan las partes 2–1000000 de 1000000."},
        {{{1, "10"}, {6, "10"}, {7, "10"}, {8, "10"}, {10, "10"}}, "Faltan las partes 2–5, 9 de 10."},
        {{{2, "5"}, {3, "5"}}, "Faltan las partes 1, 4, 5 de 5."},
        {{{2, "3"}}, "Faltan las partes 1, 3 de 3."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::string lines;
        for (const auto& [index, count] : c.shares)
            lines += shareLine(index, count);
        writeBytes(folder / "partes.jsonl", lines);
        auto result =
            runCli({"report", "--csv", (folder / "r.csv").string(), (folder / "partes.jsonl").string()});
        EXPECT_EQ(result.exitStatus, 3) << result.standardError;
        EXPECT_NE(result.standardError.find(c.message), std::string::npos) << result.standardError;
        EXPECT_LT(result.standardError.size(), 1000u);
        EXPECT_EQ(fileContents(folder / "r.csv"), std::string(reportHeader));
    }

    // A file line of such a share is damaged too.
    auto lines = splitLines(fileContents(shardScans().of(1).front()));
    json file = json::parse(lines[1]);
    file["shard"] = {{"index", 1}, {"count", 9000000000000000000}};
    writeBytes(folder / "parte.jsonl", shareLine(1, "1") + file.dump() + "\n");
    auto result = runCli({"report", "--jsonl", (folder / "parte.jsonl").string()});
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_NE(result.standardError.find(":2: línea dañada, se omite («shard» no es una parte válida"),
              std::string::npos)
        << result.standardError;
}

// An input is read once, from start to end, so shares given through pipes, process substitution or standard
// input merge exactly as the same shares given as files.
TEST(ReportCommandTests, PipesAndStandardInputAreReadLikeFiles) {
    TemporaryDirectory folder;
    const auto& shards = shardScans().of(3);
    const std::string program = shellQuoted(TONARO_CLI_PATH);
    auto fromFiles =
        runCli({"report", "--jsonl", shards[0].string(), shards[1].string(), shards[2].string()});
    ASSERT_EQ(fromFiles.exitStatus, 0) << fromFiles.standardError;

    const fs::path substituted = folder / "sustitución.csv";
    auto result =
        runProcess({"bash", "-c",
                    program + " report --jsonl --csv " + shellQuoted(substituted.string()) + " <(cat " +
                        shellQuoted(shards[0].string()) + ") <(cat " + shellQuoted(shards[1].string()) +
                        ") <(cat " + shellQuoted(shards[2].string()) + ")"});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(fileContents(substituted), fileContents(wholeScan().csv));
    EXPECT_EQ(result.standardOutput, fromFiles.standardOutput);

    const fs::path piped = folder / "entrada.csv";
    result = runProcess({"bash", "-c",
                         "cat " + shellQuoted(shards[2].string()) + " " + shellQuoted(shards[0].string()) +
                             " " + shellQuoted(shards[1].string()) + " | " + program +
                             " report --jsonl --csv " + shellQuoted(piped.string()) + " /dev/stdin"});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(fileContents(piped), fileContents(wholeScan().csv));
    EXPECT_EQ(result.standardOutput, fromFiles.standardOutput);
}

// No line that "scan" writes comes near 16 MiB; a longer one is damaged, and the input is not read past it,
// so a device given by mistake is refused at once instead of being read without end.
TEST(ReportCommandTests, AnOverlongLineIsDamageAndEndsTheReading) {
    auto endless = runCli({"report", "--jsonl", "/dev/zero"});
    EXPECT_EQ(endless.exitStatus, 3);
    EXPECT_NE(endless.standardError.find("/dev/zero:1: línea dañada: pasa de 16 MiB"), std::string::npos)
        << endless.standardError;
    EXPECT_EQ(endless.standardError.find("está vacío"), std::string::npos) << endless.standardError;

    TemporaryDirectory folder;
    const auto lines = splitLines(fileContents(shardScans().of(1).front()));
    ASSERT_EQ(lines.size(), 31u);
    std::string text;
    for (size_t index = 0; index < lines.size(); ++index) {
        if (index == 10)
            text += std::string(16 * 1024 * 1024 + 1, 'x') + "\n";
        text += lines[index] + "\n";
    }
    const fs::path part = folder / "parte.jsonl";
    writeBytes(part, text);
    auto result = runCli({"report", "--jsonl", part.string()});
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_NE(result.standardError.find(part.string() + ":11: línea dañada: pasa de 16 MiB"),
              std::string::npos)
        << result.standardError;
    EXPECT_NE(result.standardError.find("anunció 30 archivos y trae 9"), std::string::npos)
        << result.standardError;
    EXPECT_EQ(splitLines(result.standardOutput).size(), 1u + 9u);

    // A line nested far deeper than any "scan" writes is damaged without being built.
    writeBytes(part, lines[0] + "\n" + std::string(1024 * 1024, '[') + "\n" + lines[1] + "\n");
    result = runCli({"report", "--jsonl", part.string()});
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_NE(
        result.standardError.find(part.string() + ":2: línea dañada, se omite (anida más de 16 niveles)"),
        std::string::npos)
        << result.standardError;
    EXPECT_EQ(splitLines(result.standardOutput).size(), 1u + 1u);
}

// A number no scan can write (a sample rate beyond any stream's, a ratio outside 0…1) makes its line
// damaged; it never reaches the report as an overflowed or endless number.
TEST(ReportCommandTests, NumbersScanCannotWriteAreDamage) {
    TemporaryDirectory folder;
    const auto lines = splitLines(fileContents(shardScans().of(1).front()));
    size_t analysed = 1;
    while (json::parse(lines[analysed])["quality"].is_null())
        ++analysed;
    const struct {
        std::string pointer;
        double value;
        std::string key;
    } cases[] = {
        {"/info/sampleRate", 1e300, "sampleRate"},
        {"/info/sampleRate", -1, "sampleRate"},
        {"/quality/sampleRate", 3e9, "sampleRate"},
        {"/quality/spectralHoleRatio", -1e308, "spectralHoleRatio"},
        {"/quality/spectralHoleRatio", 1.5, "spectralHoleRatio"},
        {"/quality/cutoffFrequency", 1e300, "cutoffFrequency"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pointer + " = " + std::to_string(c.value));
        std::string text;
        for (size_t index = 0; index < lines.size(); ++index) {
            if (index != analysed) {
                text += lines[index] + "\n";
                continue;
            }
            json line = json::parse(lines[index]);
            line[json::json_pointer(c.pointer)] = c.value;
            text += line.dump() + "\n";
        }
        writeBytes(folder / "parte.jsonl", text);
        auto result =
            runCli({"report", "--csv", (folder / "r.csv").string(), (folder / "parte.jsonl").string()});
        EXPECT_EQ(result.exitStatus, 3);
        const std::string message = std::string(":") + std::to_string(analysed + 1) +
                                    ": línea dañada, se omite («" + c.key + "» está fuera de lo posible";
        EXPECT_NE(result.standardError.find(message), std::string::npos) << result.standardError;
        const std::string report = fileContents(folder / "r.csv");
        EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 30);
        EXPECT_EQ(report.find("9223372036854775808"), std::string::npos) << report;
        EXPECT_EQ(report.find("00000000000"), std::string::npos) << report;
    }
}
