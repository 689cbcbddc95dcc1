#include "cli/AnalysisJson.h"
#include "cli/ArgumentParsing.h"
#include "cli/CommandLinePath.h"
#include "cli/Commands.h"
#include "cli/DecoderOption.h"
#include "cli/JsonForms.h"
#include "cli/ScanLine.h"
#include "cli/ShardSelection.h"
#include "cli/TerminalText.h"

#include "Tonaro/Presentation/CSVReport.h"
#include "Tonaro/Presentation/LibraryRow.h"
#include "Tonaro/Presentation/LibrarySortOrder.h"
#include "Tonaro/Presentation/TextCollator.h"
#include "Tonaro/Presentation/ValueFormatting.h"
#include "TonaroEngine/AnalysisEngine.h"

#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <iostream>
#include <map>
#include <mutex>
#include <unistd.h>
#include <unordered_map>

namespace tonaro::cli {

namespace {

// Exit status of a run stopped with Ctrl-C (128 + SIGINT, as shells report it).
constexpr int exitInterrupted = 130;

volatile std::sig_atomic_t interrupted = 0;

extern "C" void onInterrupt(int) {
    interrupted = 1;
    // A second Ctrl-C ends the process at once.
    std::signal(SIGINT, SIG_DFL);
}

QString pathText(const std::filesystem::path& path) {
    return QFile::decodeName(path.c_str());
}

// The progress bar on standard error: count, rate and time left; drawn only on a terminal.
class ProgressBar {
  public:
    explicit ProgressBar(bool enabled) : enabled_(enabled) {}

    void draw(int64_t done, int64_t total, double elapsedSeconds) {
        if (!enabled_ || total <= 0)
            return;
        constexpr int width = 30;
        const int filled = static_cast<int>(width * done / total);
        QString line = "\r[" + QString(filled, u'#') + QString(width - filled, u'-') + "] " +
                       QString::number(done) + "/" + QString::number(total);
        if (done > 0 && elapsedSeconds > 0) {
            const double rate = done / elapsedSeconds;
            line += " · " + ValueFormatting::fixedPoint(rate, 1) + " archivos/s · quedan " +
                    ValueFormatting::elapsedLabel((total - done) / rate);
        }
        QTextStream(stderr) << line << "\x1b[K" << Qt::flush;
        shown_ = true;
    }
    void clear() {
        if (enabled_ && shown_)
            QTextStream(stderr) << "\r\x1b[K" << Qt::flush;
        shown_ = false;
    }

  private:
    bool enabled_;
    bool shown_ = false;
};

// The one line printed for a finished file: the row's headline (or failure message) and the path, both
// made harmless for a terminal (they carry the file's name and codec).
QString itemLine(const BatchAnalysisItem& item, const LibraryRow& row, const TerminalText& terminal) {
    const QString line = terminal.value(row.verdictTitle) + "  " + terminal.value(pathText(item.path));
    return item.error() ? "Error: " + line : line;
}

// Writes the report of every row in the library's default order, rows of equal rank in collection order (so
// the report does not depend on which file finished first); prints the notice and returns false when it
// cannot be written.
bool saveReport(const std::filesystem::path& destination,
                std::vector<std::pair<size_t, LibraryRow>> indexedRows,
                const std::vector<std::filesystem::path>& roots) {
    std::sort(indexedRows.begin(), indexedRows.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<LibraryRow> rows;
    rows.reserve(indexedRows.size());
    for (auto& [index, row] : indexedRows)
        rows.push_back(std::move(row));
    sortLibraryRows(rows, defaultLibrarySortOrder(), TextCollator());
    const CSVReport::Outcome outcome = CSVReport::save(destination, rows, roots);
    if (outcome.status == CSVReport::Outcome::Status::failed) {
        // The notice of a failed write says why; say what failed too.
        QTextStream(stderr) << "No se pudo guardar el reporte en " << pathText(destination) << ": "
                            << outcome.notice << "\n";
        return false;
    }
    if (outcome.status != CSVReport::Outcome::Status::written) {
        QTextStream(stderr) << outcome.notice << "\n";
        return false;
    }
    return true;
}

} // namespace

// tonaro-cli scan [--jsonl] [--jobs N] [--decoder NAME] [--csv OUT] [--shard K/N] PATH…: a batch analysis of
// files and folders, one line per finished file and a summary, and optionally the CSV report of every file.
int runScan(const QStringList& arguments) {
    CommandLine commandLine(
        {.command = "scan",
         .description = "Analiza por lotes los archivos de audio de carpetas y archivos.",
         .options =
             {{.name = "jsonl",
               .help = "Escribe en la salida solo JSON: una línea que describe la ejecución y luego un "
                       "objeto por archivo, en el orden de las rutas (formato 1, el que lee «report»)."},
              {.name = "jobs",
               .valueName = "N",
               .help = "Archivos analizados a la vez (por omisión, según los núcleos)."},
              OptionSpec::from(decoderOption()),
              {.name = "csv",
               .valueName = "ARCHIVO",
               .help = "Guarda el reporte CSV de todos los archivos (fuera de las carpetas analizadas)."},
              {.name = "shard",
               .valueName = "K/N",
               .help = "Analiza solo la parte K de N (1 ≤ K ≤ N) de los archivos, para repartir una "
                       "biblioteca entre N máquinas o tareas: cada archivo va a la parte que da un hash "
                       "estable (FNV-1a de 64 bits y hash consistente «jump») de su ruta relativa a la "
                       "carpeta dada, igual en cualquier punto de montaje. Reúna las partes con "
                       "«tonaro-cli report»."}},
         .arguments = {{"RUTA", "Archivos o carpetas.", "RUTA…"}}});
    if (auto status = commandLine.parse(arguments))
        return *status;
    std::optional<int64_t> width;
    if (commandLine.isSet("jobs")) {
        bool ok = false;
        width = commandLine.value("jobs").toLongLong(&ok);
        if (!ok || *width < 1 || *width > 256)
            return commandLine.usageError("--jobs debe ser un número entero entre 1 y 256: " +
                                          commandLine.value("jobs"));
    }
    ShardSelection share;
    if (commandLine.isSet("shard")) {
        auto parsed = ShardSelection::parse(commandLine.value("shard"));
        if (auto* problem = std::get_if<QString>(&parsed))
            return commandLine.usageError(*problem);
        share = std::get<ShardSelection>(parsed);
    }
    std::vector<DecoderRegistry::Provider> providers;
    if (auto problem = chooseProviders(commandLine.parser(), decoderOption(), providers))
        return commandLine.usageError(*problem);
    if (commandLine.positionalArguments().isEmpty())
        return commandLine.usageError("Falta al menos una ruta.");
    // A path that is missing or not a file or folder becomes a failed row of its own, with the reason. Paths
    // are made absolute (not resolved), so rows and JSON lines name files fully wherever the scan ran from.
    std::vector<std::filesystem::path> locations;
    for (const QString& argument : commandLine.positionalArguments()) {
        std::error_code error;
        const std::filesystem::path given = commandLinePath(argument);
        const std::filesystem::path absolute = std::filesystem::absolute(given, error);
        locations.push_back(error ? given : absolute);
    }
    const bool asJsonLines = commandLine.isSet("jsonl");
    std::optional<std::filesystem::path> reportPath;
    if (commandLine.isSet("csv")) {
        reportPath = commandLinePath(commandLine.value("csv"));
        // A report that would be refused at the end is refused before any file is analysed.
        if (auto reason = CSVReport::refusal(*reportPath, locations)) {
            QTextStream(stderr) << *reason << "\n";
            return exitFailure;
        }
    }

    // A scan names its paths on purpose: one row per file, and a failed row for a path that is not a file.
    const AnalysisEngine engine(
        DecoderRegistry(std::move(providers)),
        {.batchWidth = width, .collectionRules = {.takeEachFileOnce = true, .keepNamedNonFiles = true}});
    interrupted = 0;
    auto previousHandler = std::signal(SIGINT, onInterrupt);

    // The same collection and order as an ordinary scan; a share then keeps its files, in that order.
    std::vector<CollectedFile> collected;
    for (CollectedFile& found : engine.collectFilesWithRoots(locations, [] { return interrupted != 0; }))
        if (share.contains(found.relativePath()))
            collected.push_back(std::move(found));
    std::unordered_map<std::string, size_t> positionOf;
    std::vector<std::filesystem::path> files;
    for (const CollectedFile& found : collected) {
        positionOf.emplace(found.file.native(), files.size());
        files.push_back(found.file);
    }

    std::mutex mutex;
    std::condition_variable arrived;
    bool pending = false;
    const auto started = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };

    auto stream = engine.analyzeFiles(files);
    stream.setNotifier([&] {
        {
            std::lock_guard lock(mutex);
            pending = true;
        }
        arrived.notify_one();
    });

    ProgressBar bar(isatty(STDERR_FILENO) == 1);
    const TerminalText terminal(stdout);
    int64_t total = 0, done = 0, suspicious = 0, failed = 0;
    bool cancelled = false;
    std::optional<TonaroError> runError;
    std::vector<std::pair<size_t, LibraryRow>> rows;
    // JSON lines go out in collection order, so that shards can be merged as streams; finished files wait
    // here for the ones before them.
    std::map<size_t, BatchAnalysisItem> waiting;
    size_t nextLine = 0;
    auto writeWaiting = [&](bool all) {
        while (!waiting.empty() && (all || waiting.begin()->first == nextLine)) {
            auto entry = waiting.extract(waiting.begin());
            std::cout << jsonText(ScanLine::fileJson(entry.mapped(), collected[entry.key()], share)) << "\n";
            nextLine = entry.key() + 1;
        }
        std::cout.flush();
    };
    while (true) {
        if (interrupted && !cancelled) {
            cancelled = true;
            stream.cancel();
        }
        if (auto event = stream.tryNext()) {
            if (auto* discovered = std::get_if<BatchDiscovered>(&*event)) {
                total = discovered->total;
                if (asJsonLines)
                    std::cout << jsonText(ScanLine::headerJson({share, locations, total})) << std::endl;
            } else {
                auto& item = std::get<BatchAnalysisItem>(*event);
                const size_t position = positionOf.at(item.path.native());
                const LibraryRow& row = rows.emplace_back(position, LibraryRow(item, locations)).second;
                ++done;
                if (item.error())
                    ++failed;
                else if (auto quality = item.quality(); quality && quality->isSuspicious())
                    ++suspicious;
                bar.clear();
                if (asJsonLines) {
                    waiting.emplace(position, std::move(item));
                    writeWaiting(false);
                } else
                    QTextStream(stdout) << itemLine(item, row, terminal) << "\n" << Qt::flush;
            }
            bar.draw(done, total, elapsed());
            continue;
        }
        if (stream.isEnded()) {
            try {
                (void)stream.next(); // rethrows how the run ended
            } catch (const AnalysisCancelled&) {
                cancelled = true;
            } catch (const TonaroError& error) {
                runError = error;
            }
            break;
        }
        // Wake for the next event, or now and then to notice Ctrl-C and refresh the bar.
        std::unique_lock lock(mutex);
        arrived.wait_for(lock, std::chrono::milliseconds(200), [&] { return pending; });
        pending = false;
        lock.unlock();
        bar.draw(done, total, elapsed());
    }
    bar.clear();
    std::signal(SIGINT, previousHandler);
    // An interrupted run leaves gaps; what finished is still written, in order.
    if (asJsonLines)
        writeWaiting(true);

    QString summary = "Archivos: " + QString::number(done);
    if (done != total)
        summary += " de " + QString::number(total);
    summary += " · Sospechosos: " + QString::number(suspicious) + " · Fallidos: " + QString::number(failed) +
               " · Tiempo: " + ValueFormatting::fixedPoint(elapsed(), 1) + " s";
    if (cancelled)
        summary += " · Interrumpido";
    // With --jsonl standard output carries the objects alone.
    if (asJsonLines)
        QTextStream(stderr) << summary << "\n";
    else
        QTextStream(stdout) << summary << "\n";
    if (runError) {
        std::cerr << TerminalText(stderr).lines(runError->message()) << std::endl;
        return exitFailure;
    }
    // An interrupted run still reports the files it finished, as the window does.
    if (reportPath && !saveReport(*reportPath, std::move(rows), locations))
        return exitFailure;
    if (cancelled)
        return exitInterrupted;
    return failed > 0 ? exitFailure : exitSuccess;
}

} // namespace tonaro::cli
