/*
 * Merges the JSON lines of scan shares into one report, as CSV, JSON lines or both. Building the
 * ReportMerge already reads the inputs and finds their runs and roots, which the check of the CSV
 * destination needs; merge() then sends JSON lines straight to standard output and collects CSV
 * rows in a RankedRows. The CSV file is written last, from those rows. Problems found along the
 * way do not stop the merge: they are counted, and the count decides between exitSuccess and
 * exitIncomplete.
 */
#include "cli/ArgumentParsing.h"
#include "cli/CommandLinePath.h"
#include "cli/Commands.h"
#include "cli/ReportMerge.h"
#include "cli/TerminalText.h"

#include "Tonaro/Presentation/CSVReport.h"
#include "Tonaro/Presentation/OutputDestination.h"
#include "Tonaro/Presentation/WriteFailureDescription.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <iostream>

namespace tonaro::cli {

namespace {

namespace fs = std::filesystem;

// The report was written from what could be read, but something is missing, repeated or damaged.
constexpr int exitIncomplete = 3;
// Problems printed one by one; beyond this only their number is given, so a broken input cannot flood the
// terminal.
constexpr int64_t shownProblemLimit = 50;

QString pathText(const fs::path& path) {
    return QFile::decodeName(path.c_str());
}

// The problems found while merging, printed to standard error as they are found. They quote paths and
// values read from the inputs, which a terminal must not obey.
class Problems {
  public:
    // The count goes on past the limit, so the 51st problem is not printed but still reaches the
    // summary and the exit status.
    void add(const QString& message) {
        if (++count_ <= shownProblemLimit)
            QTextStream(stderr) << terminal_.lines(message) << "\n";
    }
    int64_t count() const { return count_; }

  private:
    TerminalText terminal_{stderr};
    int64_t count_ = 0;
};

} // namespace

// tonaro-cli report [--csv OUT] [--jsonl] [--root-map OLD=NEW]… SHARD.jsonl…: merges the JSON lines of the
// shares of a scan (or of one whole scan) into the report a single scan of the same roots writes.
int runReport(const QStringList& arguments) {
    CommandLine commandLine(
        {.command = "report",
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
         .options =
             {{.name = "csv",
               .valueName = "ARCHIVO",
               .help = "Guarda el reporte CSV, idéntico al de «scan --csv» de las mismas rutas (fuera de "
                       "las carpetas analizadas)."},
              {.name = "jsonl",
               .help = "Escribe en la salida las líneas JSON reunidas, como las de un solo «scan --jsonl»."},
              {.name = "root-map",
               .valueName = "ANTES=AHORA",
               .help = "Lee las rutas bajo ANTES como si estuvieran bajo AHORA (otro punto de montaje); se "
                       "puede repetir.",
               .repeatable = true}},
         .arguments = {{"PARTE.jsonl", "Las salidas JSON de cada parte.", "PARTE.jsonl…"}}});
    if (auto status = commandLine.parse(arguments))
        return *status;
    std::vector<RootMapping> mappings;
    for (const QString& value : commandLine.values("root-map")) {
        const qsizetype separator = value.indexOf('=');
        // Split at the first "=", so "/a=/b=c" maps "/a" to "/b=c" and the old path cannot contain
        // that sign. The test refuses a missing sign (−1), an empty left side (0) and an empty
        // right side.
        if (separator <= 0 || separator == value.size() - 1)
            return commandLine.usageError("--root-map debe ser ANTES=AHORA, dos rutas: " + value);
        mappings.push_back(
            {commandLinePath(value.left(separator)), commandLinePath(value.mid(separator + 1))});
    }
    const bool asCSV = commandLine.isSet("csv"), asJsonLines = commandLine.isSet("jsonl");
    if (!asCSV && !asJsonLines)
        return commandLine.usageError("Indique --csv ARCHIVO, --jsonl o ambos.");
    const QStringList inputNames = commandLine.positionalArguments();
    if (inputNames.isEmpty())
        return commandLine.usageError("Falta al menos un archivo de partes.");

    // Declared before the merge, whose sink keeps a reference to it and calls it both while being
    // built and while merging.
    Problems problems;
    std::vector<ReportMerge::Input> inputs;
    for (const QString& name : inputNames)
        inputs.push_back({commandLinePath(name), name});
    // Copied now because the inputs are moved into the merge, and the destination check below
    // still needs their paths.
    std::vector<fs::path> inputPaths;
    for (const auto& input : inputs)
        inputPaths.push_back(input.path);
    ReportMerge merge(std::move(inputs), std::move(mappings),
                      [&problems](const QString& problem) { problems.add(problem); });

    std::optional<fs::path> reportPath;
    if (asCSV) {
        reportPath = commandLinePath(commandLine.value("csv"));
        // The report's rules, and never over one of the files it is made from.
        auto reason = CSVReport::refusal(*reportPath, merge.roots());
        if (!reason)
            reason = OutputDestination::refusal(*reportPath, inputPaths);
        if (reason) {
            QTextStream(stderr) << *reason << "\n";
            return exitFailure;
        }
    }

    RankedRows rows;
    // A null pointer leaves out the form that was not asked for. A failed temporary file does not
    // stop the merge, so the JSON lines still come out whole; rows.failed() is looked at when
    // saving.
    const ReportMerge::Totals totals =
        merge.merge(asJsonLines ? &std::cout : nullptr, reportPath ? &rows : nullptr);
    std::cout.flush();

    // A repeated file counts as a duplicate and as a problem, not as written: ten good lines with
    // one repetition give 9 files, 1 repeated and 1 problem.
    QString summary = "Archivos: " + QString::number(totals.written);
    if (totals.duplicates > 0)
        summary += " · Repetidos: " + QString::number(totals.duplicates);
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
        // The merge strips the header from each row's CSV text, so it is written once here, before
        // the rows.
        const QByteArray header = QByteArray(CSVReport::header) + '\n';
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a
        // failure before that leaves an earlier report as it was.
        QSaveFile file(QFile::decodeName(target.c_str()));
        // The order matters: lost rows are noticed before the file is opened, and commit comes
        // only after the header and all rows went through.
        const bool saved = !rows.failed() && file.open(QIODevice::WriteOnly) &&
                           file.write(header) == header.size() && rows.copyTo(file) && file.commit();
        if (!saved) {
            file.cancelWriting();
            QTextStream(stderr) << "No se pudo guardar el reporte en " << pathText(target) << ": "
                                << (rows.failed() ? QStringLiteral("no se pudo escribir un archivo temporal.")
                                                  : writeFailureDescription(target))
                                << "\n";
            return exitFailure;
        }
    }
    // A CSV that could not be saved has already returned exitFailure, so that status wins over the
    // incomplete one.
    return problems.count() > 0 ? exitIncomplete : exitSuccess;
}

} // namespace tonaro::cli
