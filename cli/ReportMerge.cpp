#include "cli/ReportMerge.h"

#include "cli/JsonForms.h"

#include "Tonaro/Presentation/CSVReport.h"
#include "Tonaro/Presentation/LibraryRow.h"
#include "TonaroEngine/PathOrder.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <ostream>

namespace tonaro::cli {

namespace fs = std::filesystem;

namespace {

QString pathText(const fs::path& path) {
    return QFile::decodeName(path.c_str());
}

// Reads a stream line by line, never holding more than one line of at most ScanLine::longestLine bytes: a
// longer line (a damaged file, or a device such as /dev/zero given by mistake) is reported as such and not
// read further.
class LineReader {
  public:
    enum class Read { line, tooLong, end };

    explicit LineReader(std::istream& stream) : stream_(stream), chunk_(1 << 16) {}

    // The next line without its line feed (the last line may lack one).
    Read next(std::string& text) {
        text.clear();
        // In chunks: istream::getline stops at the line feed (taking it) or when the chunk is full (failbit).
        for (;;) {
            stream_.getline(chunk_.data(), static_cast<std::streamsize>(chunk_.size()));
            const auto count = static_cast<size_t>(stream_.gcount());
            const bool full = stream_.fail() && !stream_.eof() && count > 0;
            const bool ended = stream_.eof();
            const bool tookLineFeed = !stream_.fail() && !ended;
            text.append(chunk_.data(), tookLineFeed ? count - 1 : count);
            if (static_cast<int64_t>(text.size()) > ScanLine::longestLine)
                return Read::tooLong;
            if (tookLineFeed)
                return Read::line;
            if (full) {
                stream_.clear();
                continue;
            }
            // The end of the input (or a read error): a last line without line feed, or nothing.
            return count > 0 || !text.empty() ? Read::line : Read::end;
        }
    }

  private:
    std::istream& stream_;
    std::vector<char> chunk_;
};

QString tooLongLine(const QString& place) {
    return place + ": línea dañada: pasa de " + QString::number(ScanLine::longestLine / (1024 * 1024)) +
           " MiB, más que cualquier línea que escribe «scan»; no se lee el resto.";
}

// A "file" line ready to merge: its path after the root mapping, and where it was read.
struct Entry {
    fs::path file;
    ScanLine::File line;
    size_t run = 0;
    int64_t lineNumber = 0;
};

// The row of a merged line; a failed file keeps the message its run wrote.
LibraryRow rowOf(Entry& entry, const std::vector<fs::path>& roots) {
    entry.line.item.path = entry.file;
    LibraryRow row(entry.line.item, roots);
    if (entry.line.errorMessage) {
        row.verdictTitle = QString::fromStdString(*entry.line.errorMessage);
        row.errorMessage = row.verdictTitle;
    }
    return row;
}

} // namespace

// One run inside an input: from its "scan" line (or the input's first line when it has none) to the next
// "scan" line or the end. Each run's files are in collection order, so runs merge as streams.
struct ReportMerge::Run {
    size_t input = 0;
    std::streamoff start = 0;
    std::streamoff end = -1; // -1: to the end of the input
    int64_t firstLine = 1;
    std::optional<ScanLine::Header> header;
    int64_t fileLines = 0;
};

// Where an input's lines are read back from for merging: the input itself when it is a regular file, or
// else (a pipe, process substitution, /dev/stdin, a device) the copy taken while reading it, since such an
// input can be read only once.
struct ReportMerge::ReadableInput {
    fs::path path;
    std::unique_ptr<QTemporaryFile> copy;
};

// Reads one run's "file" lines in order, reporting and skipping lines that are damaged or out of order.
class ReportMerge::RunReader {
  public:
    RunReader(const ReportMerge& merge, size_t runIndex, Run& run, const PathOrder& order)
        : merge_(merge), stream_(merge.readable_[run.input].path, std::ios::binary), lines_(stream_),
          run_(run), runIndex_(runIndex), order_(order), offset_(run.start), lineNumber_(run.firstLine - 1) {
        stream_.seekg(run.start);
    }

    std::optional<Entry> next() {
        std::string text;
        while ((run_.end < 0 || offset_ < run_.end) && lines_.next(text) == LineReader::Read::line) {
            offset_ += static_cast<std::streamoff>(text.size()) + 1;
            ++lineNumber_;
            if (text.empty() || (lineNumber_ == run_.firstLine && ScanLine::looksLikeHeader(text)))
                continue;
            std::variant<ScanLine::Header, ScanLine::File> read;
            try {
                read = ScanLine::read(text);
            } catch (const ScanLine::Damaged& damage) {
                problem(where() + ": línea dañada, se omite (" + QString::fromStdString(damage.what()) +
                        ").");
                continue;
            }
            auto* file = std::get_if<ScanLine::File>(&read);
            if (!file)
                continue; // a second header inside one run cannot happen: headers start runs
            ++run_.fileLines;
            if (run_.header && file->shard != run_.header->shard)
                problem(where() + ": la línea es de la parte " + file->shard.text() +
                        " y su ejecución de la parte " + run_.header->shard.text() + ".");
            Entry entry{RootMapping::apply(file->found.file, merge_.mappings_), std::move(*file), runIndex_,
                        lineNumber_};
            if (last_ && order_(entry.file, *last_)) {
                problem(where() + ": " + pathText(entry.file) +
                        " está fuera del orden de las rutas, se omite.");
                continue;
            }
            last_ = entry.file;
            return entry;
        }
        return std::nullopt;
    }

  private:
    QString where() const { return merge_.place(run_.input, lineNumber_); }
    void problem(const QString& text) const { merge_.problems_(text); }

    const ReportMerge& merge_;
    std::ifstream stream_;
    LineReader lines_;
    Run& run_;
    size_t runIndex_;
    const PathOrder& order_;
    std::streamoff offset_;
    int64_t lineNumber_;
    std::optional<fs::path> last_;
};

ReportMerge::ReportMerge(std::vector<Input> inputs, std::vector<RootMapping> mappings, ProblemSink problems)
    : inputs_(std::move(inputs)), mappings_(std::move(mappings)), problems_(std::move(problems)) {
    for (size_t index = 0; index < inputs_.size(); ++index)
        findRuns(index);
    checkShares();
}

ReportMerge::~ReportMerge() = default;

QString ReportMerge::place(size_t inputIndex, int64_t lineNumber) const {
    return inputs_[inputIndex].name + ":" + QString::number(lineNumber);
}

// Reads an input once, as a stream: splits it into its runs and reads their "scan" lines; other lines are
// only counted here. An input that cannot be read is read back as itself and yields no run.
void ReportMerge::findRuns(size_t inputIndex) {
    const Input& input = inputs_[inputIndex];
    ReadableInput& readable = readable_.emplace_back(ReadableInput{input.path, nullptr});
    std::error_code error;
    std::ifstream stream(input.path, std::ios::binary);
    if (!stream || fs::is_directory(input.path, error)) {
        problems_(input.name + ": no se puede leer.");
        return;
    }
    if (fs::status(input.path, error).type() != fs::file_type::regular) {
        readable.copy = std::make_unique<QTemporaryFile>();
        if (!readable.copy->open()) {
            problems_(input.name + ": no se puede leer (no se pudo crear un archivo temporal).");
            readable.copy.reset();
            return;
        }
        readable.path = QFile::encodeName(readable.copy->fileName()).toStdString();
    }
    const size_t firstRun = runs_.size();
    bool copied = true;
    LineReader lines(stream);
    std::string text;
    std::streamoff offset = 0;
    int64_t lineNumber = 0;
    bool inRun = false;
    LineReader::Read read;
    while ((read = lines.next(text)) != LineReader::Read::end) {
        const std::streamoff start = offset;
        ++lineNumber;
        if (read == LineReader::Read::tooLong) {
            problems_(tooLongLine(place(inputIndex, lineNumber)));
            if (inRun)
                runs_.back().end = start;
            break;
        }
        offset += static_cast<std::streamoff>(text.size()) + 1;
        if (readable.copy) {
            text.push_back('\n');
            copied = copied && readable.copy->write(text.data(), static_cast<qint64>(text.size())) ==
                                   static_cast<qint64>(text.size());
            text.pop_back();
        }
        if (ScanLine::looksLikeHeader(text)) {
            if (inRun)
                runs_.back().end = start;
            Run run{inputIndex, start, -1, lineNumber, std::nullopt, 0};
            try {
                auto line = ScanLine::read(text);
                if (auto* header = std::get_if<ScanLine::Header>(&line)) {
                    run.header = *header;
                    for (fs::path& root : run.header->roots)
                        root = RootMapping::apply(root, mappings_);
                }
            } catch (const ScanLine::Damaged& damage) {
                problems_(place(inputIndex, lineNumber) + ": línea de ejecución dañada (" +
                          QString::fromStdString(damage.what()) + ").");
            }
            runs_.push_back(std::move(run));
            inRun = true;
        } else if (!inRun && !text.empty()) {
            problems_(place(inputIndex, lineNumber) +
                      ": falta la línea que describe la ejecución («kind»: «scan»); no se sabe de qué "
                      "parte son estos archivos.");
            runs_.push_back(Run{inputIndex, start, -1, lineNumber, std::nullopt, 0});
            inRun = true;
        }
    }
    if (readable.copy && !(copied && readable.copy->flush())) {
        problems_(input.name + ": no se puede leer (no se pudo copiar a un archivo temporal).");
        runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(firstRun), runs_.end());
        readable = ReadableInput{input.path, nullptr};
        return;
    }
    // An empty output is a run that never started (or a file emptied by mistake), not an empty share,
    // which still has its "scan" line.
    if (lineNumber == 0)
        problems_(input.name + ": está vacío.");
}

// Checks that the runs are the shares of one division of the same roots: names the shares that are missing,
// given twice or of another division. The roots of the report are those of the first run.
void ReportMerge::checkShares() {
    const Run* first = nullptr;
    std::map<int64_t, const Run*> seen;
    auto placeOf = [&](const Run& run) { return place(run.input, run.firstLine); };
    for (const Run& run : runs_) {
        if (!run.header)
            continue;
        const ScanLine::Header& header = *run.header;
        if (!first) {
            first = &run;
        } else {
            if (header.shard.count != first->header->shard.count) {
                problems_(placeOf(run) + ": es la parte " + header.shard.text() + ", pero " +
                          placeOf(*first) + " es la parte " + first->header->shard.text() +
                          ": no son de la misma división.");
                continue;
            }
            if (header.roots != first->header->roots)
                problems_(placeOf(run) + ": la parte " + header.shard.text() + " analizó otras rutas que " +
                          placeOf(*first) + " (¿falta --root-map ANTES=AHORA?).");
        }
        auto [where, added] = seen.emplace(header.shard.index, &run);
        if (!added)
            problems_("La parte " + header.shard.text() + " aparece dos veces: " + placeOf(*where->second) +
                      " y " + placeOf(run) + ".");
    }
    if (!first)
        return;
    // Named as ranges ("2–5, 9") from the shares present, so the text and the work grow with the inputs,
    // never with the number of shares a line declares.
    QStringList missing;
    int64_t missingCount = 0;
    auto addMissing = [&](int64_t from, int64_t to) {
        if (from > to)
            return;
        missingCount += to - from + 1;
        if (to - from >= 2)
            missing << QString::number(from) + "–" + QString::number(to);
        else
            for (int64_t index = from; index <= to; ++index)
                missing << QString::number(index);
    };
    int64_t next = 1;
    for (const auto& [index, run] : seen) {
        addMissing(next, index - 1);
        next = index + 1;
    }
    addMissing(next, first->header->shard.count);
    if (missingCount > 0)
        problems_((missingCount == 1 ? "Falta la parte " : "Faltan las partes ") + missing.join(", ") +
                  " de " + QString::number(first->header->shard.count) + ".");
    roots_ = first->header->roots;
}

ReportMerge::Totals ReportMerge::merge(std::ostream* jsonLines, RankedRows* rows) {
    const PathOrder order;
    std::vector<std::unique_ptr<RunReader>> readers;
    for (size_t index = 0; index < runs_.size(); ++index)
        readers.push_back(std::make_unique<RunReader>(*this, index, runs_[index], order));
    // Smallest path first; the same path from two runs comes out in input order, so the first is kept.
    auto later = [&order](const Entry& a, const Entry& b) {
        if (order(b.file, a.file))
            return true;
        if (order(a.file, b.file))
            return false;
        return a.run > b.run;
    };
    std::vector<Entry> heads;
    auto push = [&](Entry entry) {
        heads.push_back(std::move(entry));
        std::push_heap(heads.begin(), heads.end(), later);
    };
    for (auto& reader : readers)
        if (auto entry = reader->next())
            push(std::move(*entry));

    if (jsonLines)
        *jsonLines << jsonText(ScanLine::headerJson({ShardSelection{}, roots_, std::nullopt})) << "\n";
    const qsizetype headerSize = static_cast<qsizetype>(std::strlen(CSVReport::header)) + 1;
    Totals totals;
    std::optional<Entry> previous;
    while (!heads.empty()) {
        std::pop_heap(heads.begin(), heads.end(), later);
        Entry entry = std::move(heads.back());
        heads.pop_back();
        if (auto following = readers[entry.run]->next())
            push(std::move(*following));
        if (previous && previous->file == entry.file) {
            ++totals.duplicates;
            problems_(place(runs_[entry.run].input, entry.lineNumber) + ": " + pathText(entry.file) +
                      " ya apareció en " + place(runs_[previous->run].input, previous->lineNumber) +
                      "; se omite.");
            continue;
        }
        if (rows) {
            const LibraryRow row = rowOf(entry, roots_);
            rows->append(row.categoryOrder(), CSVReport::text({row}).mid(headerSize));
        }
        if (jsonLines) {
            nlohmann::json& line = entry.line.json;
            ScanLine::setPath(line, "file", entry.file);
            ScanLine::setPath(line, "root", RootMapping::apply(entry.line.found.root, mappings_));
            line["shard"] = {{"index", 1}, {"count", 1}};
            *jsonLines << jsonText(line) << "\n";
        }
        ++totals.written;
        previous = std::move(entry);
    }
    if (jsonLines)
        jsonLines->flush();
    for (const Run& run : runs_)
        if (run.header && run.header->fileCount && *run.header->fileCount != run.fileLines)
            problems_(place(run.input, run.firstLine) + ": la parte " + run.header->shard.text() +
                      " anunció " + QString::number(*run.header->fileCount) + " archivos y trae " +
                      QString::number(run.fileLines) + " (¿ejecución interrumpida o archivo cortado?).");
    return totals;
}

} // namespace tonaro::cli
