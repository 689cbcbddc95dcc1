/*
 * Collects report rows by rank, in memory or in temporary files, and plays them back in rank
 * order.
 */
#include "cli/RankedRows.h"

namespace tonaro::cli {

bool RankedRows::append(int rank, const QByteArray& row) {
    if (failed_)
        return false;
    ranks_[rank].held += row;
    held_ += row.size();
    // Checked after adding, so the limit can be passed by one row: with a limit of 10 bytes and 8
    // held, a row of 5 makes 13 and spills all ranks.
    if (held_ > memoryLimit_ && !spill())
        failed_ = true;
    return !failed_;
}

bool RankedRows::spill() {
    spilled_ = true;
    for (auto& [rank, rows] : ranks_) {
        if (rows.held.isEmpty())
            continue;
        if (!rows.file) {
            rows.file = std::make_unique<QTemporaryFile>();
            if (!rows.file->open())
                return false;
        }
        if (rows.file->write(rows.held) != rows.held.size())
            return false;
        // Cleared only once written in full; later spills append to the same file.
        rows.held = QByteArray();
    }
    held_ = 0;
    return true;
}

bool RankedRows::copyTo(QIODevice& output) {
    if (failed_)
        return false;
    QByteArray block;
    for (auto& [rank, rows] : ranks_) {
        // A rank's rows that went to its file came before those still held.
        if (rows.file) {
            if (!rows.file->flush() || !rows.file->seek(0))
                return false;
            // Blocks of 1 MiB keep a large file out of memory.
            while (!(block = rows.file->read(1 << 20)).isEmpty())
                if (output.write(block) != block.size())
                    return false;
        }
        if (output.write(rows.held) != rows.held.size())
            return false;
    }
    return true;
}

} // namespace tonaro::cli
