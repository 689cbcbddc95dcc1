#include "cli/ArgumentParsing.h"
#include "cli/CommandLinePath.h"
#include "cli/Commands.h"
#include "cli/JsonForms.h"
#include "cli/ScanLine.h"
#include "cli/TerminalText.h"

#include "Tonaro/Presentation/CSVReport.h"
#include "Tonaro/Presentation/LibraryRow.h"
#include "Tonaro/Presentation/OutputDestination.h"
#include "Tonaro/Presentation/WriteFailureDescription.h"
#include "TonaroEngine/PathOrder.h"

#include <QCommandLineParser>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTextStream>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>

namespace tonaro::cli {

namespace {

namespace fs = std::filesystem;

// The report was written from what could be read, but something is missing, repeated or damaged.
constexpr int exitIncomplete = 3;
// Problems printed one by one; beyond this only their number is given, so a broken input cannot flood the
// terminal.
constexpr int64_t shownProblemLimit = 50;

int usageError(const QString& problem) {
    QTextStream(stderr) << problem
                        << "\nUso: tonaro-cli report [--csv ARCHIVO] [--jsonl] [--root-map ANTES=AHORA]… "
                           "PARTE.jsonl…\n";
    return exitUsage;
}

QString pathText(const fs::path& path) {
    return QFile::decodeName(path.c_str());
}

// The problems found while merging, printed to standard error as they are found. They quote paths and
// values read from the inputs, which a terminal must not obey.
class Problems {
  public:
    void add(const QString& message) {
        if (++count_ <= shownProblemLimit)
            QTextStream(stderr) << terminal_.lines(message) << "\n";
    }
    int64_t count() const { return count_; }

  private:
    TerminalText terminal_{stderr};
    int64_t count_ = 0;
};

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

// --root-map OLD=NEW: a path at or below OLD is read as the same path below NEW.
struct RootMapping {
    fs::path from;
    fs::path to;
};

fs::path mapped(const fs::path& path, const std::vector<RootMapping>& mappings) {
    for (const RootMapping& mapping : mappings) {
        const std::string& text = path.native();
        const std::string& prefix = mapping.from.native();
        if (text == prefix)
            return mapping.to;
        if (text.starts_with(prefix) && (prefix.ends_with('/') || text[prefix.size()] == '/')) {
            std::string rest = text.substr(prefix.size());
            while (!rest.empty() && rest.front() == '/')
                rest.erase(0, 1);
            return mapping.to / rest;
        }
    }
    return path;
}

// One run inside an input: from its "scan" line (or the input's first line when it has none) to the next
// "scan" line or the end. Each run's files are in collection order, so runs merge as streams.
struct Segment {
    size_t input = 0;
    std::streamoff start = 0;
    std::streamoff end = -1; // -1: to the end of the input
    int64_t firstLine = 1;
    std::optional<ScanLine::Header> header;
    int64_t fileLines = 0;
};

// A "file" line ready to merge: its path after the root mapping, and where it was read.
struct Entry {
    fs::path file;
    ScanLine::File line;
    size_t segment = 0;
    int64_t lineNumber = 0;
};

// Reads one segment's "file" lines in order, reporting and skipping lines that are damaged or out of order.
class SegmentReader {
  public:
    SegmentReader(const fs::path& input, QString inputName, Segment& segment, size_t segmentIndex,
                  const std::vector<RootMapping>& mappings, const PathOrder& order, Problems& problems)
        : stream_(input, std::ios::binary), lines_(stream_), inputName_(std::move(inputName)),
          segment_(segment), segmentIndex_(segmentIndex), mappings_(mappings), order_(order),
          problems_(problems), offset_(segment.start), lineNumber_(segment.firstLine - 1) {
        stream_.seekg(segment.start);
    }

    std::optional<Entry> next() {
        std::string text;
        while ((segment_.end < 0 || offset_ < segment_.end) && lines_.next(text) == LineReader::Read::line) {
            offset_ += static_cast<std::streamoff>(text.size()) + 1;
            ++lineNumber_;
            if (text.empty() || (lineNumber_ == segment_.firstLine && ScanLine::looksLikeHeader(text)))
                continue;
            std::variant<ScanLine::Header, ScanLine::File> read;
            try {
                read = ScanLine::read(text);
            } catch (const ScanLine::Damaged& damage) {
                problems_.add(where() + ": línea dañada, se omite (" + QString::fromStdString(damage.what()) +
                              ").");
                continue;
            }
            auto* file = std::get_if<ScanLine::File>(&read);
            if (!file)
                continue; // a second header inside one segment cannot happen: headers start segments
            ++segment_.fileLines;
            if (segment_.header && file->shard != segment_.header->shard)
                problems_.add(where() + ": la línea es de la parte " + file->shard.text() +
                              " y su ejecución de la parte " + segment_.header->shard.text() + ".");
            Entry entry{mapped(file->found.file, mappings_), std::move(*file), segmentIndex_, lineNumber_};
            if (last_ && order_(entry.file, *last_)) {
                problems_.add(where() + ": " + pathText(entry.file) +
                              " está fuera del orden de las rutas, se omite.");
                continue;
            }
            last_ = entry.file;
            return entry;
        }
        return std::nullopt;
    }

    QString where() const { return inputName_ + ":" + QString::number(lineNumber_); }

  private:
    std::ifstream stream_;
    LineReader lines_;
    QString inputName_;
    Segment& segment_;
    size_t segmentIndex_;
    const std::vector<RootMapping>& mappings_;
    const PathOrder& order_;
    Problems& problems_;
    std::streamoff offset_;
    int64_t lineNumber_;
    std::optional<fs::path> last_;
};

// Where an input's lines are read back from for merging: the input itself when it is a regular file, or
// else (a pipe, process substitution, /dev/stdin, a device) the copy taken while reading it, since such an
// input can be read only once.
struct ReadableInput {
    fs::path path;
    std::unique_ptr<QTemporaryFile> copy;
};

// Reads an input once, as a stream: splits it into its runs (one per "scan" line) and reads those lines;
// other lines are only counted here. Returns nothing for an input that cannot be read.
std::optional<ReadableInput> findSegments(const fs::path& input, size_t inputIndex, const QString& inputName,
                                          const std::vector<RootMapping>& mappings,
                                          std::vector<Segment>& segments, Problems& problems) {
    std::error_code error;
    std::ifstream stream(input, std::ios::binary);
    if (!stream || fs::is_directory(input, error)) {
        problems.add(inputName + ": no se puede leer.");
        return std::nullopt;
    }
    ReadableInput readable{input, nullptr};
    if (fs::status(input, error).type() != fs::file_type::regular) {
        readable.copy = std::make_unique<QTemporaryFile>();
        if (!readable.copy->open()) {
            problems.add(inputName + ": no se puede leer (no se pudo crear un archivo temporal).");
            return std::nullopt;
        }
        readable.path = QFile::encodeName(readable.copy->fileName()).toStdString();
    }
    const size_t firstSegment = segments.size();
    bool copied = true;
    LineReader lines(stream);
    std::string text;
    std::streamoff offset = 0;
    int64_t lineNumber = 0;
    bool inSegment = false;
    LineReader::Read read;
    while ((read = lines.next(text)) != LineReader::Read::end) {
        const std::streamoff start = offset;
        ++lineNumber;
        if (read == LineReader::Read::tooLong) {
            problems.add(tooLongLine(inputName + ":" + QString::number(lineNumber)));
            if (inSegment)
                segments.back().end = start;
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
            if (inSegment)
                segments.back().end = start;
            Segment segment{inputIndex, start, -1, lineNumber, std::nullopt, 0};
            try {
                auto line = ScanLine::read(text);
                if (auto* header = std::get_if<ScanLine::Header>(&line)) {
                    segment.header = *header;
                    for (fs::path& root : segment.header->roots)
                        root = mapped(root, mappings);
                }
            } catch (const ScanLine::Damaged& damage) {
                problems.add(inputName + ":" + QString::number(lineNumber) + ": línea de ejecución dañada (" +
                             QString::fromStdString(damage.what()) + ").");
            }
            segments.push_back(std::move(segment));
            inSegment = true;
        } else if (!inSegment && !text.empty()) {
            problems.add(inputName + ":" + QString::number(lineNumber) +
                         ": falta la línea que describe la ejecución («kind»: «scan»); no se sabe de qué "
                         "parte son estos archivos.");
            segments.push_back(Segment{inputIndex, start, -1, lineNumber, std::nullopt, 0});
            inSegment = true;
        }
    }
    if (readable.copy && !(copied && readable.copy->flush())) {
        problems.add(inputName + ": no se puede leer (no se pudo copiar a un archivo temporal).");
        segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(firstSegment), segments.end());
        return std::nullopt;
    }
    // An empty output is a run that never started (or a file emptied by mistake), not an empty share,
    // which still has its "scan" line.
    if (lineNumber == 0)
        problems.add(inputName + ": está vacío.");
    return readable;
}

// Checks that the runs are the shares of one division of the same roots: names the shares that are missing,
// given twice or of another division. Returns the roots of the report.
std::vector<fs::path> checkShares(const std::vector<Segment>& segments, const QStringList& inputNames,
                                  Problems& problems) {
    const Segment* first = nullptr;
    std::map<int64_t, const Segment*> seen;
    auto place = [&](const Segment& segment) {
        return inputNames[static_cast<qsizetype>(segment.input)] + ":" + QString::number(segment.firstLine);
    };
    for (const Segment& segment : segments) {
        if (!segment.header)
            continue;
        const ScanLine::Header& header = *segment.header;
        if (!first) {
            first = &segment;
        } else {
            if (header.shard.count != first->header->shard.count) {
                problems.add(place(segment) + ": es la parte " + header.shard.text() + ", pero " +
                             place(*first) + " es la parte " + first->header->shard.text() +
                             ": no son de la misma división.");
                continue;
            }
            if (header.roots != first->header->roots)
                problems.add(place(segment) + ": la parte " + header.shard.text() +
                             " analizó otras rutas que " + place(*first) +
                             " (¿falta --root-map ANTES=AHORA?).");
        }
        auto [where, added] = seen.emplace(header.shard.index, &segment);
        if (!added)
            problems.add("La parte " + header.shard.text() + " aparece dos veces: " + place(*where->second) +
                         " y " + place(segment) + ".");
    }
    if (!first)
        return {};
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
    for (const auto& [index, segment] : seen) {
        addMissing(next, index - 1);
        next = index + 1;
    }
    addMissing(next, first->header->shard.count);
    if (missingCount > 0)
        problems.add((missingCount == 1 ? "Falta la parte " : "Faltan las partes ") + missing.join(", ") +
                     " de " + QString::number(first->header->shard.count) + ".");
    return first->header->roots;
}

// The report's rows, one temporary file per rank of the default sort, each in collection order: their
// concatenation in rank order is the report a single scan writes, without holding the rows in memory.
class RankedLines {
  public:
    bool append(int rank, const QByteArray& line) {
        auto& file = files_[rank];
        if (!file) {
            file = std::make_unique<QTemporaryFile>();
            if (!file->open())
                return false;
        }
        return file->write(line) == line.size();
    }
    bool copyTo(QIODevice& output) {
        QByteArray block;
        for (auto& [rank, file] : files_) {
            if (!file->seek(0))
                return false;
            while (!(block = file->read(1 << 20)).isEmpty())
                if (output.write(block) != block.size())
                    return false;
        }
        return true;
    }

  private:
    std::map<int, std::unique_ptr<QTemporaryFile>> files_;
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

// tonaro-cli report [--csv OUT] [--jsonl] [--root-map OLD=NEW]… SHARD.jsonl…: merges the JSON lines of the
// shares of a scan (or of one whole scan) into the report a single scan of the same roots writes.
int runReport(const QStringList& arguments) {
    const QCommandLineOption csv("csv",
                                 "Guarda el reporte CSV, idéntico al de «scan --csv» de las mismas rutas "
                                 "(fuera de las carpetas analizadas).",
                                 "ARCHIVO");
    const QCommandLineOption jsonl("jsonl",
                                   "Escribe en la salida las líneas JSON reunidas, como las de un solo «scan "
                                   "--jsonl».");
    const QCommandLineOption rootMap("root-map",
                                     "Lee las rutas bajo ANTES como si estuvieran bajo AHORA (otro punto de "
                                     "montaje); se puede repetir.",
                                     "ANTES=AHORA");
    const QCommandLineOption help({"h", "help"}, "Muestra esta ayuda.");
    const CommandSyntax syntax{
        .command = "report",
        .description = "Reúne las salidas de «scan --shard K/N --jsonl» (o de un «scan --jsonl») en el\n"
                       "reporte de un solo «scan» de las mismas rutas. Comprueba que ningún archivo\n"
                       "aparezca dos veces y nombra las partes que faltan o se repiten; una línea\n"
                       "dañada o cortada se indica con su archivo y su número de línea, y se omite.\n"
                       "\n"
                       "Estado de salida:\n"
                       "  0  reporte completo\n"
                       "  1  no se pudo escribir el reporte\n"
                       "  2  error de uso\n"
                       "  3  reporte escrito pero incompleto: faltan o se repiten partes o archivos, o\n"
                       "     hay líneas dañadas (los avisos van a la salida de errores)",
        .options = {csv, jsonl, rootMap, help},
        .arguments = {{"PARTE.jsonl", "Las salidas JSON de cada parte.", "PARTE.jsonl…"}}};

    QCommandLineParser parser;
    if (auto problem = parseArguments(parser, syntax, arguments))
        return usageError(*problem);
    if (parser.isSet(help)) {
        QTextStream(stdout) << helpText(syntax);
        return exitSuccess;
    }
    std::vector<RootMapping> mappings;
    for (const QString& value : parser.values(rootMap)) {
        const qsizetype separator = value.indexOf('=');
        if (separator <= 0 || separator == value.size() - 1)
            return usageError("--root-map debe ser ANTES=AHORA, dos rutas: " + value);
        mappings.push_back(
            {commandLinePath(value.left(separator)), commandLinePath(value.mid(separator + 1))});
    }
    if (!parser.isSet(csv) && !parser.isSet(jsonl))
        return usageError("Indique --csv ARCHIVO, --jsonl o ambos.");
    const QStringList inputNames = parser.positionalArguments();
    if (inputNames.isEmpty())
        return usageError("Falta al menos un archivo de partes.");
    std::vector<fs::path> inputs;
    for (const QString& name : inputNames)
        inputs.push_back(commandLinePath(name));

    Problems problems;
    std::vector<Segment> segments;
    std::vector<ReadableInput> readable;
    for (size_t index = 0; index < inputs.size(); ++index)
        readable.push_back(findSegments(inputs[index], index, inputNames[static_cast<qsizetype>(index)],
                                        mappings, segments, problems)
                               .value_or(ReadableInput{inputs[index], nullptr}));
    const std::vector<fs::path> roots = checkShares(segments, inputNames, problems);

    std::optional<fs::path> reportPath;
    if (parser.isSet(csv)) {
        reportPath = commandLinePath(parser.value(csv));
        // The report's rules, and never over one of the files it is made from.
        auto reason = CSVReport::refusal(*reportPath, roots);
        if (!reason)
            reason = OutputDestination::refusal(*reportPath, inputs);
        if (reason) {
            QTextStream(stderr) << *reason << "\n";
            return exitFailure;
        }
    }

    const PathOrder order;
    std::vector<std::unique_ptr<SegmentReader>> readers;
    for (size_t index = 0; index < segments.size(); ++index)
        readers.push_back(std::make_unique<SegmentReader>(
            readable[segments[index].input].path, inputNames[static_cast<qsizetype>(segments[index].input)],
            segments[index], index, mappings, order, problems));
    // Smallest path first; the same path from two runs comes out in input order, so the first is kept.
    auto later = [&order](const Entry& a, const Entry& b) {
        if (order(b.file, a.file))
            return true;
        if (order(a.file, b.file))
            return false;
        return a.segment > b.segment;
    };
    std::vector<Entry> heads;
    auto push = [&](Entry entry) {
        heads.push_back(std::move(entry));
        std::push_heap(heads.begin(), heads.end(), later);
    };
    for (auto& reader : readers)
        if (auto entry = reader->next())
            push(std::move(*entry));

    if (parser.isSet(jsonl))
        std::cout << jsonText(ScanLine::headerJson({ShardSelection{}, roots, std::nullopt})) << "\n";
    RankedLines lines;
    const qsizetype headerSize = static_cast<qsizetype>(std::strlen(CSVReport::header)) + 1;
    bool temporaryFailed = false;
    std::optional<Entry> previous;
    int64_t written = 0, duplicates = 0;
    while (!heads.empty()) {
        std::pop_heap(heads.begin(), heads.end(), later);
        Entry entry = std::move(heads.back());
        heads.pop_back();
        if (auto following = readers[entry.segment]->next())
            push(std::move(*following));
        if (previous && previous->file == entry.file) {
            ++duplicates;
            problems.add(inputNames[static_cast<qsizetype>(segments[entry.segment].input)] + ":" +
                         QString::number(entry.lineNumber) + ": " + pathText(entry.file) +
                         " ya apareció en " +
                         inputNames[static_cast<qsizetype>(segments[previous->segment].input)] + ":" +
                         QString::number(previous->lineNumber) + "; se omite.");
            continue;
        }
        if (reportPath) {
            const LibraryRow row = rowOf(entry, roots);
            if (!lines.append(row.categoryOrder(), CSVReport::text({row}).mid(headerSize)))
                temporaryFailed = true;
        }
        if (parser.isSet(jsonl)) {
            nlohmann::json& line = entry.line.json;
            ScanLine::setPath(line, "file", entry.file);
            ScanLine::setPath(line, "root", mapped(entry.line.found.root, mappings));
            line["shard"] = {{"index", 1}, {"count", 1}};
            std::cout << jsonText(line) << "\n";
        }
        ++written;
        previous = std::move(entry);
    }
    std::cout.flush();
    for (const Segment& segment : segments)
        if (segment.header && segment.header->fileCount && *segment.header->fileCount != segment.fileLines)
            problems.add(inputNames[static_cast<qsizetype>(segment.input)] + ":" +
                         QString::number(segment.firstLine) + ": la parte " + segment.header->shard.text() +
                         " anunció " + QString::number(*segment.header->fileCount) + " archivos y trae " +
                         QString::number(segment.fileLines) +
                         " (¿ejecución interrumpida o archivo cortado?).");

    QString summary = "Archivos: " + QString::number(written);
    if (duplicates > 0)
        summary += " · Repetidos: " + QString::number(duplicates);
    summary += " · Problemas: " + QString::number(problems.count());
    if (problems.count() > shownProblemLimit)
        summary += " (se muestran los " + QString::number(shownProblemLimit) + " primeros)";
    QTextStream(stderr) << summary << "\n";

    if (reportPath) {
        std::error_code error;
        fs::path target = fs::absolute(*reportPath, error);
        if (error)
            target = *reportPath;
        target = target.lexically_normal();
        QSaveFile file(QFile::decodeName(target.c_str()));
        const bool saved = !temporaryFailed && file.open(QIODevice::WriteOnly) &&
                           file.write(QByteArray(CSVReport::header) + '\n') == headerSize &&
                           lines.copyTo(file) && file.commit();
        if (!saved) {
            file.cancelWriting();
            QTextStream(stderr) << "No se pudo guardar el reporte en " << pathText(target) << ": "
                                << (temporaryFailed
                                        ? QStringLiteral("no se pudo escribir un archivo temporal.")
                                        : writeFailureDescription(target))
                                << "\n";
            return exitFailure;
        }
    }
    return problems.count() > 0 ? exitIncomplete : exitSuccess;
}

} // namespace tonaro::cli
