/*
 * Checks how scan reports written in shares are merged back into one scan. Small helpers build
 * JSON Lines text for invented files, and a runner writes those texts to temporary inputs, merges
 * them and collects lines, problems, totals and CSV rows for comparison. A table of cases covers
 * order, duplicates and damaged input; further tests compare rows held in memory with rows spilled
 * to disk, and read a scan line back. The outcome invented for a file depends on its path alone,
 * so a test can build the same item again.
 */
#include "cli/JsonForms.h"
#include "cli/ReportMerge.h"
#include "support/AudioFixtures.h"
#include "support/Process.h"
#include "support/TemporaryDirectory.h"

#include "Tonaro/Presentation/CSVReport.h"
#include "Tonaro/Presentation/LibraryRow.h"
#include "Tonaro/Presentation/LibrarySortOrder.h"
#include "Tonaro/Presentation/TextCollator.h"
#include "TonaroDomain/QualityReport.h"

#include <QBuffer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <optional>
#include <sstream>

using namespace tonaro;
using namespace tonaro::cli;
using tonaro::testing::TemporaryDirectory;
namespace fs = std::filesystem;

namespace {

const fs::path library = "/biblioteca";

// One of four kinds by the name's length, so that a report has rows of several ranks: lossless, fake
// lossless, silent (no verdict) and failed.
BatchAnalysisItem itemFor(const fs::path& file) {
    // The length is in bytes on POSIX: /biblioteca/a.flac has 18, and 18 % 4 = 2 makes it silent;
    // /biblioteca/pista 10.flac has 25 and gives 1, fake lossless; /otra/b.flac has 12 and gives
    // 0, lossless. Renaming a root or file can therefore change its outcome.
    const size_t kind = file.native().size() % 4;
    if (kind == 3)
        return {file, TonaroError::decodingFailed("el archivo está cortado")};
    AudioFileInfo info{.path = file,
                       .codecName = "flac",
                       .bitrate = 900000,
                       .sampleRate = 44100.0,
                       .bitsPerSample = 16,
                       .channelCount = 2,
                       .frameCount = 441000,
                       .isLossless = true};
    if (kind == 2)
        return {file, BatchAnalysisItem::Analyzed{info, std::nullopt}};
    const QualityReport quality(kind == 0 ? QualityReport::Verdict::lossless()
                                          : QualityReport::Verdict::fakeLossless(LossyEstimate::standard),
                                QualityReport::Confidence::high, 16000.0, 40.0, 16, 16, 900000, "flac",
                                44100.0);
    return {file, BatchAnalysisItem::Analyzed{info, quality}};
}

// The "scan" line of share index/count of a scan of `root`.
std::string header(int64_t index, int64_t count, std::optional<int64_t> files,
                   const fs::path& root = library) {
    // Shares count from 1. An empty `files` announces no number, so the merge has nothing to
    // compare the run's lines with. The line feed is added here because the tests join lines by
    // plain concatenation.
    return jsonText(ScanLine::headerJson({{index, count}, {root}, files})) + "\n";
}

// The "file" line of `relative` below `root`, in share index/count.
std::string file(const std::string& relative, int64_t index = 1, int64_t count = 1,
                 const fs::path& root = library) {
    return jsonText(ScanLine::fileJson(itemFor(root / relative), {root / relative, root}, {index, count})) +
           "\n";
}

struct Merged {
    std::vector<std::string> files; // the "file" of each merged line, in order
    std::vector<std::string> problems;
    ReportMerge::Totals totals;
    // CSV rows without the header line, which is why their number equals the number of merged
    // files.
    std::string csv;
    bool spilled = false;
};

// Merges inputs named parte1.jsonl, parte2.jsonl, …; an absent text stands for an input that is a folder.
Merged merged(const std::vector<std::optional<std::string>>& texts, std::vector<RootMapping> mappings = {},
              qint64 memoryLimit = RankedRows::defaultMemoryLimit) {
    TemporaryDirectory folder;
    std::vector<ReportMerge::Input> inputs;
    for (size_t index = 0; index < texts.size(); ++index) {
        const std::string name = "parte" + std::to_string(index + 1) + ".jsonl";
        if (texts[index])
            tonaro::testing::writeBytes(folder / name, *texts[index]);
        else
            fs::create_directory(folder / name);
        // The second value is the name shown in problem texts, so expectations can say
        // parte1.jsonl:3 without knowing the temporary path.
        inputs.push_back({folder / name, QString::fromStdString(name)});
    }
    Merged result;
    // The callback writes into `result` by reference, so `result` has to be declared before the
    // merge and outlive it.
    ReportMerge merge(std::move(inputs), std::move(mappings),
                      [&](const QString& problem) { result.problems.push_back(problem.toStdString()); });
    std::ostringstream lines;
    RankedRows rows(memoryLimit);
    // One pass feeds both outputs: the stream gets the merged lines in path order, and `rows` gets
    // the report rows, which come out by rank.
    result.totals = merge.merge(&lines, &rows);
    const std::vector<std::string> written = tonaro::testing::splitLines(lines.str());
    // Even a merge that keeps no file writes its scan line, as in the case with shares of another
    // division.
    EXPECT_FALSE(written.empty());
    for (size_t index = 0; index < written.size(); ++index) {
        const nlohmann::json line = nlohmann::json::parse(written[index]);
        // One whole scan: its "scan" line first, every line of share 1/1.
        EXPECT_EQ(line["kind"], index == 0 ? "scan" : "file");
        EXPECT_EQ(line["shard"], (nlohmann::json{{"index", 1}, {"count", 1}}));
        if (index > 0)
            result.files.push_back(line["file"].get<std::string>());
    }
    EXPECT_FALSE(rows.failed());
    QBuffer csv;
    csv.open(QIODevice::WriteOnly);
    EXPECT_TRUE(rows.copyTo(csv));
    result.csv = csv.data().toStdString();
    result.spilled = rows.spilled();
    return result;
}

std::vector<std::string> under(const fs::path& root, const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    for (const auto& name : names)
        paths.push_back((root / name).string());
    return paths;
}

// One row of the table below, filled by position: a case that needs `mappings` must also spell out
// `problems` and `duplicates`, even as {} and 0. Members left out at the end keep their defaults,
// so a case without problems asserts that the merge reports none.
struct MergeCase {
    const char* name;
    std::vector<std::optional<std::string>> inputs;
    std::vector<std::string> files; // the merged paths, in order
    // The problems in order; each is the start of the reported text.
    std::vector<std::string> problems = {};
    int64_t duplicates = 0;
    std::vector<RootMapping> mappings = {};
};

} // namespace

TEST(ReportMergeTests, MergesRunsInPathOrderAndNamesWhatIsWrong) {
    // A damaged line does not count towards the announced number, so 3 announced with one damaged
    // also reports that only 2 came. A line omitted as a duplicate or as out of order does count,
    // so those cases expect a single problem. Shares 2 and 7 of 9 leave 1, 3, 4, 5, 6, 8 and 9
    // missing: the four neighbours become 3–6, while the pair stays 8, 9. Files with a mismatched
    // share, other roots or no usable scan line are reported but still merged.
    const std::vector<MergeCase> cases{
        {"shares in order",
         {header(1, 2, 2) + file("a.flac", 1, 2) + file("b.flac", 1, 2),
          header(2, 2, 2) + file("c.flac", 2, 2) + file("d.flac", 2, 2)},
         under(library, {"a.flac", "b.flac", "c.flac", "d.flac"})},
        {"interleaved shares, natural order of numbers",
         {header(1, 2, 3) + file("Ópera/pista 1.flac", 1, 2) + file("pista 2.flac", 1, 2) +
              file("pista 10.flac", 1, 2),
          header(2, 2, 2) + file("pista 3.flac", 2, 2) + file("pista 11.flac", 2, 2)},
         under(library,
               {"Ópera/pista 1.flac", "pista 2.flac", "pista 3.flac", "pista 10.flac", "pista 11.flac"})},
        {"two runs in one input",
         {header(1, 2, 1) + file("b.flac", 1, 2) + header(2, 2, 1) + file("a.flac", 2, 2)},
         under(library, {"a.flac", "b.flac"})},
        {"a file in two shares is kept once",
         {header(1, 2, 2) + file("a.flac", 1, 2) + file("b.flac", 1, 2),
          header(2, 2, 2) + file("b.flac", 2, 2) + file("c.flac", 2, 2)},
         under(library, {"a.flac", "b.flac", "c.flac"}),
         {"parte2.jsonl:2: /biblioteca/b.flac ya apareció en parte1.jsonl:3; se omite."},
         1},
        {"a share given twice, the other missing",
         {header(1, 2, 1) + file("a.flac", 1, 2), header(1, 2, 1) + file("b.flac", 1, 2)},
         under(library, {"a.flac", "b.flac"}),
         {"La parte 1/2 aparece dos veces: parte1.jsonl:1 y parte2.jsonl:1.", "Falta la parte 2 de 2."}},
        {"missing shares named as ranges",
         {header(2, 9, 1) + file("a.flac", 2, 9), header(7, 9, 0)},
         under(library, {"a.flac"}),
         {"Faltan las partes 1, 3–6, 8, 9 de 9."}},
        {"shares of another division",
         {header(1, 2, 0), header(2, 2, 0), header(1, 3, 0)},
         {},
         {"parte3.jsonl:1: es la parte 1/3, pero parte1.jsonl:1 es la parte 1/2: no son de la misma "
          "división."}},
        {"shares of other roots",
         {header(1, 2, 1) + file("a.flac", 1, 2), header(2, 2, 1, "/otra") + file("b.flac", 2, 2, "/otra")},
         {"/biblioteca/a.flac", "/otra/b.flac"},
         {"parte2.jsonl:1: la parte 2/2 analizó otras rutas que parte1.jsonl:1 (¿falta --root-map "
          "ANTES=AHORA?)."}},
        {"roots read under their new mount point",
         {header(1, 2, 1, "/mnt/viejo") + file("a.flac", 1, 2, "/mnt/viejo"),
          header(2, 2, 1) + file("b.flac", 2, 2)},
         under(library, {"a.flac", "b.flac"}),
         {},
         0,
         {{"/mnt/viejo", library}}},
        {"a damaged line is left out",
         {header(1, 1, 3) + file("a.flac") + "{\"kind\": \"file\", cortada\n" + file("c.flac")},
         under(library, {"a.flac", "c.flac"}),
         {"parte1.jsonl:3: línea dañada, se omite (",
          "parte1.jsonl:1: la parte 1/1 anunció 3 archivos y trae 2 (¿ejecución interrumpida o archivo "
          "cortado?)."}},
        {"a damaged scan line",
         {"{\"format\":1,\"kind\":\"scan\",\"shard\":7}\n" + file("a.flac")},
         under(library, {"a.flac"}),
         {"parte1.jsonl:1: línea de ejecución dañada ("}},
        {"a line out of path order is left out",
         {header(1, 1, 3) + file("b.flac") + file("a.flac") + file("c.flac")},
         under(library, {"b.flac", "c.flac"}),
         {"parte1.jsonl:3: /biblioteca/a.flac está fuera del orden de las rutas, se omite."}},
        {"a line of another share than its run",
         {header(1, 2, 1) + file("a.flac", 2, 2), header(2, 2, 0)},
         under(library, {"a.flac"}),
         {"parte1.jsonl:2: la línea es de la parte 2/2 y su ejecución de la parte 1/2."}},
        {"files without a scan line",
         {file("a.flac") + file("b.flac")},
         under(library, {"a.flac", "b.flac"}),
         {"parte1.jsonl:1: falta la línea que describe la ejecución («kind»: «scan»); no se sabe de qué "
          "parte "
          "son estos archivos."}},
        {"a cut run",
         {header(1, 1, 5) + file("a.flac") + file("b.flac").substr(0, 40)},
         under(library, {"a.flac"}),
         {"parte1.jsonl:3: línea dañada, se omite (",
          "parte1.jsonl:1: la parte 1/1 anunció 5 archivos y trae 1"}},
        {"a last line without its line feed",
         {header(1, 1, 2) + file("a.flac") + file("b.flac").substr(0, file("b.flac").size() - 1)},
         under(library, {"a.flac", "b.flac"})},
        {"an empty input and one that cannot be read",
         {"", std::nullopt, header(1, 1, 1) + file("a.flac")},
         under(library, {"a.flac"}),
         {"parte1.jsonl: está vacío.", "parte2.jsonl: no se puede leer."}},
    };
    for (const MergeCase& test : cases) {
        SCOPED_TRACE(test.name);
        const Merged result = merged(test.inputs, test.mappings);
        EXPECT_EQ(result.files, test.files);
        EXPECT_EQ(result.totals.written, static_cast<int64_t>(test.files.size()));
        EXPECT_EQ(result.totals.duplicates, test.duplicates);
        // The loop below indexes both lists, so their sizes must agree. A mismatch leaves the
        // whole test, and later cases do not run.
        ASSERT_EQ(result.problems.size(), test.problems.size()) << ::testing::PrintToString(result.problems);
        // Only the start is compared, because messages about damaged lines go on after the bracket
        // with details the table leaves open.
        for (size_t index = 0; index < test.problems.size(); ++index)
            EXPECT_TRUE(result.problems[index].starts_with(test.problems[index])) << result.problems[index];
        // One report row per merged file.
        EXPECT_EQ(tonaro::testing::splitLines(result.csv).size(), test.files.size());
    }
}

// Rows beyond the memory limit go to temporary files, rank by rank; the report read back is the same.
TEST(ReportMergeTests, RowsSpilledToDiskGiveTheSameReport) {
    std::vector<std::string> shares(3);
    for (int share = 1; share <= 3; ++share)
        shares[static_cast<size_t>(share - 1)] = header(share, 3, std::nullopt);
    // The x suffix lengthens the path by index % 4 bytes: /biblioteca/Disco 100/pista 100.flac has
    // 36, and the next three have 37, 38 and 39. Each group of four files thus covers the four
    // outcomes of itemFor.
    for (int index = 0; index < 120; ++index) {
        // Numbers of one width and rising, so that the shares list their files in path order.
        const std::string name = "Disco " + std::to_string(100 + index / 10) + "/pista " +
                                 std::to_string(100 + index) +
                                 std::string(static_cast<size_t>(index % 4), 'x') + ".flac";
        shares[static_cast<size_t>(index % 3)] += file(name, index % 3 + 1, 3);
    }
    const Merged held = merged({shares[0], shares[1], shares[2]});
    // A limit of 1 forces the spill. The default limit used above has to hold all 120 rows, or
    // both merges would take the same path.
    const Merged spilled = merged({shares[0], shares[1], shares[2]}, {}, 1);
    EXPECT_FALSE(held.spilled);
    EXPECT_TRUE(spilled.spilled);
    EXPECT_TRUE(held.problems.empty()) << ::testing::PrintToString(held.problems);
    EXPECT_EQ(held.totals.written, 120);
    EXPECT_EQ(spilled.files, held.files);
    EXPECT_EQ(spilled.csv, held.csv);

    // The report a single scan writes of the same files: its rows in the default sort, equal ranks in path
    // order.
    std::vector<LibraryRow> rows;
    // The items can be rebuilt from the merged paths because itemFor looks at nothing but the
    // path.
    for (const std::string& path : held.files)
        rows.emplace_back(itemFor(path), std::vector<fs::path>{library});
    sortLibraryRows(rows, defaultLibrarySortOrder(), TextCollator());
    // mid drops the header and the one character that ends its line, since the merged rows come
    // without them.
    EXPECT_EQ(held.csv,
              CSVReport::text(rows).mid(qsizetype(std::strlen(CSVReport::header)) + 1).toStdString());
}

// The measurement that decided a verdict reads back from a scan line as it was written; a line written before
// it was named reads as the cutoff, and a name no scan writes makes the line damaged.
TEST(ReportMergeTests, TheDecidingMeasurementReadsBackFromAScanLine) {
    const fs::path track = library / "a.flac";
    // This path has 18 bytes, so the item is analysed but has no quality report yet. A length that
    // leaves 3 would give an item holding an error, and std::get would throw.
    BatchAnalysisItem item = itemFor(track);
    auto analyzed = std::get<BatchAnalysisItem::Analyzed>(item.outcome);
    analyzed.quality =
        QualityReport(QualityReport::Verdict::fakeLossless(LossyEstimate::veryHigh),
                      QualityReport::Confidence::low, 20420.0, 41.0, 16, 16, 900000, "flac", 44100.0);
    // The value must differ from cutoff, which a missing name falls back to; with cutoff the check
    // would pass even if the field were not written.
    analyzed.quality->finding = QualityReport::Finding::flatTopWall;
    item.outcome = analyzed;
    nlohmann::json line = ScanLine::fileJson(item, {track, library}, {1, 1});
    // Passes through text, dump and then read, as a merge would receive the line. std::get throws
    // if it is not read as a file line.
    auto quality = [](const nlohmann::json& written) {
        return std::get<ScanLine::File>(ScanLine::read(written.dump())).item.quality();
    };
    ASSERT_TRUE(quality(line));
    EXPECT_EQ(quality(line)->finding, QualityReport::Finding::flatTopWall);

    nlohmann::json older = line;
    older["quality"].erase("finding");
    EXPECT_EQ(quality(older)->finding, QualityReport::Finding::cutoff);

    line["quality"]["finding"] = "intuition";
    EXPECT_THROW(quality(line), ScanLine::Damaged);
}
