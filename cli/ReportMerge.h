#pragma once

#include "cli/RankedRows.h"
#include "cli/RootMapping.h"
#include "cli/ScanLine.h"

#include <QString>
#include <QTemporaryFile>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <vector>

namespace tonaro::cli {

// Merges the JSON lines of the shares of a scan (or of whole scans) into what one scan of the same roots
// writes, as streams: each run in an input lists its files in collection order, so the smallest path at the
// head of the runs comes next, and nothing but one line per run is held in memory. Whatever is missing,
// repeated, damaged or out of order is reported as a problem, in Spanish, naming the input and its line,
// and left out.
class ReportMerge {
  public:
    struct Input {
        std::filesystem::path path;
        QString name; // as given on the command line, for the problems
    };
    using ProblemSink = std::function<void(const QString& problem)>;

    struct Totals {
        int64_t written = 0;    // files merged
        int64_t duplicates = 0; // files left out because a run before had them
    };

    // Reads every input once: splits it into its runs (one per "scan" line), copies an input that can be read
    // only once (a pipe) to a temporary file, and checks that the runs are the shares of one division of the
    // same roots. An input that cannot be read is a problem, not an error.
    ReportMerge(std::vector<Input> inputs, std::vector<RootMapping> mappings, ProblemSink problems);
    ~ReportMerge();
    ReportMerge(const ReportMerge&) = delete;
    ReportMerge& operator=(const ReportMerge&) = delete;

    // The roots of the merged report (after the root mapping): those of the first run, or none without one.
    const std::vector<std::filesystem::path>& roots() const { return roots_; }

    // Merges once. With `jsonLines`, writes the "scan" line of one whole scan and each merged file's line
    // with its paths mapped, as "scan --jsonl" writes them; with `rows`, adds each file's report row.
    // Then checks each run's file count against what its "scan" line announced.
    Totals merge(std::ostream* jsonLines, RankedRows* rows);

  private:
    struct Run;
    struct ReadableInput;
    class RunReader;

    void findRuns(size_t inputIndex);
    void checkShares();
    QString place(size_t inputIndex, int64_t lineNumber) const;

    std::vector<Input> inputs_;
    std::vector<RootMapping> mappings_;
    ProblemSink problems_;
    std::vector<Run> runs_;
    // Where each input's lines are read back from, by input.
    std::vector<ReadableInput> readable_;
    std::vector<std::filesystem::path> roots_;
};

} // namespace tonaro::cli
