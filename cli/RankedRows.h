#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QTemporaryFile>

#include <map>
#include <memory>

namespace tonaro::cli {

// The rows of a merged report, kept apart by their rank in the report's default sort, each rank in the order
// the rows came: their concatenation in rank order is the report a single scan writes. Rows are held in
// memory up to `memoryLimit` bytes; beyond that every rank's rows so far go to a temporary file of its own,
// so a report of millions of rows needs no more memory than the limit.
class RankedRows {
  public:
    // 32 MiB: a few hundred thousand rows stay in memory, more than most libraries have.
    static constexpr qint64 defaultMemoryLimit = qint64(32) << 20;

    explicit RankedRows(qint64 memoryLimit = defaultMemoryLimit) : memoryLimit_(memoryLimit) {}

    // Adds a row (with its line end) of rank `rank`; false, and failed() from then on, when a temporary
    // file could not be written.
    bool append(int rank, const QByteArray& row);
    // Writes every row, rank by rank, to `output`; false when reading back or writing fails.
    bool copyTo(QIODevice& output);

    bool failed() const { return failed_; }
    // Whether any row went to a temporary file.
    bool spilled() const { return spilled_; }

  private:
    struct Rank {
        QByteArray held;
        std::unique_ptr<QTemporaryFile> file;
    };
    // Moves every rank's held rows to its file.
    bool spill();

    qint64 memoryLimit_;
    qint64 held_ = 0;
    bool failed_ = false;
    bool spilled_ = false;
    std::map<int, Rank> ranks_;
};

} // namespace tonaro::cli
