/*
 * Compares two audio files and prints the outcome as Spanish text or as one JSON object.
 * runCompare checks the options, the decoder and the number of files before the comparison starts,
 * then hands both paths to AudioComparer and the measured result to printPlain or comparisonJson.
 * Each writer uses one helper for both files, printSide or sideJson, so A and B are shown alike.
 * Level differences are A minus B, so the order of the files on the command line matters.
 */
#include "cli/AnalysisJson.h"
#include "cli/CommandFailure.h"
#include "cli/ArgumentParsing.h"
#include "cli/CommandLineLogSink.h"
#include "cli/CommandLinePath.h"
#include "cli/Commands.h"
#include "cli/DecoderOption.h"
#include "cli/JsonForms.h"
#include "cli/TerminalText.h"

#include "Tonaro/Presentation/ValueFormatting.h"
#include "TonaroDSP/AudioAligner.h"
#include "TonaroEngine/AudioComparer.h"

#include <QFile>
#include <QTextStream>

#include <chrono>
#include <iostream>

namespace tonaro::cli {

namespace {

QString fileName(const std::filesystem::path& file) {
    // Turns the raw name bytes into text for display only; printSide still passes it through
    // TerminalText, since a name may hold control characters.
    return QFile::decodeName(file.filename().c_str());
}

// "0 Hz–4 kHz", or "desde 20 kHz" for the open top band.
QString bandLabel(const ComparisonResult::BandDifference& band) {
    namespace format = ValueFormatting;
    // The open band has no upper limit to dereference, so it has to be handled before the line
    // below.
    if (!band.upperFrequency)
        return "desde " + format::frequencyLabel(band.lowerFrequency);
    return format::frequencyLabel(band.lowerFrequency) + "–" + format::frequencyLabel(*band.upperFrequency);
}

// What analyze prints about one file, under the letter that names it.
void printSide(QTextStream& out, const TerminalText& terminal, const QString& letter,
               const std::filesystem::path& file, const std::string& decoderName,
               const ComparisonResult::Side& side, const std::optional<CutoffDetector::Result>& evidence) {
    namespace format = ValueFormatting;
    out << letter << ": " << terminal.value(fileName(file)) << "\n";
    out << "Decodificador: " << QString::fromStdString(decoderName) << " · "
        << terminal.value(format::fileSummary(side.info)) << "\n";
    // Without evidence the cutoff line is left out, where sideJson writes null instead.
    if (evidence)
        out << "Corte: " << format::frequencyLabel(evidence->frequency, true)
            << (evidence->isWall ? " (pared, " : " (caída, ")
            << format::decibelLabel(float(evidence->steepness)) << ")\n";
    out << terminal.lines(verdictLines(side.quality));
}

void printPlain(const std::filesystem::path& first, const std::filesystem::path& second,
                const AudioComparer::MeasuredComparison& measured, double elapsedSeconds) {
    namespace format = ValueFormatting;
    const ComparisonResult& result = measured.result;
    const ComparisonResult::Alignment& alignment = result.alignment;
    QTextStream out(stdout);
    const TerminalText terminal(stdout);
    // Printed in addition to the rest: identical files still get their verdicts, alignment and
    // bands.
    if (result.bitIdentical)
        out << "Idénticos: mismas muestras\n";
    printSide(out, terminal, "A", first, measured.firstDecoderName, result.first, measured.firstEvidence);
    printSide(out, terminal, "B", second, measured.secondDecoderName, result.second, measured.secondEvidence);

    // Both correlations stand beside the thresholds from AudioAligner, so a reader can see how
    // near the pair came to the other answer. The line stays open here because the unaligned case
    // adds its explanation before the line break.
    out << "Alineación: " << (alignment.aligned ? "alineados" : "no alineados")
        << " (correlación de la envolvente " << format::fixedPoint(alignment.correlation, 2)
        << ", de las muestras " << format::fixedPoint(alignment.sampleCorrelation, 2) << "; umbrales "
        << format::fixedPoint(AudioAligner::correlationThreshold, 2) << " y "
        << format::fixedPoint(AudioAligner::sampleCorrelationThreshold, 2) << ")";
    if (!alignment.aligned)
        out << ": no comparten audio, se comparan desde el principio";
    out << "\n";
    out << "Desfase: " << QString::number(alignment.offsetFrames) << " muestras ("
        << format::fixedPoint(alignment.offsetSeconds, 3) << " s)";
    // The sign tells which file starts later: an offset of 480 adds "B empieza más tarde", -480
    // adds "B empieza antes", and 0 adds nothing.
    if (alignment.offsetFrames > 0)
        out << ", B empieza más tarde";
    else if (alignment.offsetFrames < 0)
        out << ", B empieza antes";
    out << "\n";
    out << "Solapamiento: " << format::timeLabel(result.overlapSeconds, true) << "\n";
    out << "Banda común: hasta " << format::frequencyLabel(result.commonBandLimit, true);
    if (result.sampleRatesDiffer)
        out << " (frecuencias de muestreo distintas: se compara solo la banda común)";
    out << "\n";
    out << "Diferencia por bandas (A − B):\n";
    // A band without a mean difference keeps its row and says it lies outside the common band, so
    // the list has the same bands for every outcome of the measurement.
    for (const auto& band : result.bands)
        out << "  " << bandLabel(band) << ": "
            << (band.meanDifference ? format::decibelLabel(float(*band.meanDifference))
                                    : QStringLiteral("fuera de la banda común"))
            << "\n";
    out << "Tiempo: " << format::fixedPoint(elapsedSeconds, 2) << " s\n";
}

nlohmann::json sideJson(const std::filesystem::path& file, const std::string& decoderName,
                        const ComparisonResult::Side& side,
                        const std::optional<CutoffDetector::Result>& evidence) {
    // The keys are the same for every file: evidence, quality and presentation become null when
    // there is nothing to report, so a script can read them without testing for their presence.
    // The presentation is derived from the quality, so those two are null together.
    return {{"file", file.string()},
            {"decoder", decoderName},
            {"info", infoJson(side.info)},
            {"decodedFrameCount", side.decodedFrameCount},
            {"evidence", evidence ? evidenceJson(*evidence) : nlohmann::json(nullptr)},
            {"quality", side.quality ? qualityJson(*side.quality) : nlohmann::json(nullptr)},
            {"presentation", side.quality ? presentationJson(*side.quality) : nlohmann::json(nullptr)}};
}

nlohmann::json comparisonJson(const std::filesystem::path& first, const std::filesystem::path& second,
                              const AudioComparer::MeasuredComparison& measured, double elapsedSeconds) {
    const ComparisonResult& result = measured.result;
    // Created as an array so that a result without bands gives [] and not null.
    nlohmann::json bands = nlohmann::json::array();
    // A null upperFrequency marks the open top band, and a null meanDifference a band that could
    // not be compared; neither is written as 0, which would read as a measured value.
    for (const auto& band : result.bands)
        bands.push_back(
            {{"lowerFrequency", band.lowerFrequency},
             {"upperFrequency", band.upperFrequency ? nlohmann::json(*band.upperFrequency) : nullptr},
             {"meanDifference", band.meanDifference ? nlohmann::json(*band.meanDifference) : nullptr}});
    // Carries the unrounded numbers behind printPlain's labels, with the thresholds next to the
    // correlations they are compared with.
    return {{"first", sideJson(first, measured.firstDecoderName, result.first, measured.firstEvidence)},
            {"second", sideJson(second, measured.secondDecoderName, result.second, measured.secondEvidence)},
            {"bitIdentical", result.bitIdentical},
            {"alignment",
             {{"aligned", result.alignment.aligned},
              {"offsetFrames", result.alignment.offsetFrames},
              {"offsetSeconds", result.alignment.offsetSeconds},
              {"correlation", result.alignment.correlation},
              {"sampleCorrelation", result.alignment.sampleCorrelation},
              {"threshold", AudioAligner::correlationThreshold},
              {"sampleThreshold", AudioAligner::sampleCorrelationThreshold}}},
            {"overlapSeconds", result.overlapSeconds},
            {"commonBandLimit", result.commonBandLimit},
            {"sampleRatesDiffer", result.sampleRatesDiffer},
            {"differenceLayout", layoutJson(result.difference.layout)},
            {"bands", bands},
            {"elapsedSeconds", elapsedSeconds}};
}

} // namespace

// Checks its input in a fixed order, syntax first, then the decoder name, then the number of
// files, and stops at the first problem with the usage status. An unknown decoder is therefore
// reported even when the files are missing too.
int runCompare(const QStringList& arguments) {
    CommandLine commandLine(
        {.command = "compare",
         .description = "Compara dos archivos de audio: el veredicto de cada uno, el desfase entre ambos, si "
                        "decodifican las mismas muestras y la diferencia de nivel por bandas (A − B).",
         .options = {OptionSpec::from(decoderOption()),
                     {.name = "json", .help = "Escribe el resultado como un objeto JSON."}},
         .arguments = {{"A", "El primer archivo de audio."}, {"B", "El segundo archivo de audio."}}});
    if (auto status = commandLine.parse(arguments))
        return *status;
    std::vector<DecoderRegistry::Provider> chosen;
    if (auto problem = chooseProviders(commandLine.parser(), decoderOption(), chosen))
        return commandLine.usageError(*problem);
    const QStringList files = commandLine.positionalArguments();
    if (files.size() != 2)
        return commandLine.usageError(files.isEmpty()     ? "Faltan los dos archivos."
                                      : files.size() == 1 ? "Falta el segundo archivo."
                                                          : "Indique solo dos archivos.");
    // The positional arguments have been decoded by Qt, so the paths are recovered from the raw
    // command line to open names that are not valid UTF-8.
    const std::filesystem::path first = commandLinePath(files.at(0));
    const std::filesystem::path second = commandLinePath(files.at(1));
    const bool asJson = commandLine.isSet("json");

    // Takes over the chosen providers, so `chosen` must not be used after this. The shared sink
    // keeps info lines from mixing with the command's errors.
    const AudioComparer comparer(DecoderRegistry(std::move(chosen)), CommandLineLogSink::shared());
    try {
        // A steady clock, so a change of the system time during a long comparison can't distort
        // the result.
        const auto started = std::chrono::steady_clock::now();
        // Called on the spot so that `measured` can be const although it is set inside a try. A
        // TonaroError passes through unchanged; another standard exception, such as
        // std::bad_alloc, is turned into analysisFailed so that the outer handler reports it like
        // the rest.
        const AudioComparer::MeasuredComparison measured = [&] {
            try {
                return comparer.compare(first, second);
            } catch (const TonaroError&) {
                throw;
            } catch (const std::exception& error) {
                throw TonaroError::analysisFailed(error.what());
            }
        }();
        // Taken before any output, so the time covers the call to the comparer and not the
        // printing.
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (asJson)
            std::cout << jsonText(comparisonJson(first, second, measured, elapsed)) << std::endl;
        else
            printPlain(first, second, measured, elapsed);
        return exitSuccess;
    } catch (const TonaroError& error) {
        return reportFailure(error, asJson);
    }
}

} // namespace tonaro::cli
