#include "cli/AnalysisJson.h"
#include "cli/ArgumentParsing.h"
#include "cli/CommandLineLogSink.h"
#include "cli/CommandLinePath.h"
#include "cli/Commands.h"
#include "cli/DecoderOption.h"
#include "cli/JsonForms.h"
#include "cli/SettingsOptions.h"
#include "cli/StreamAndChannelCheck.h"
#include "cli/TerminalText.h"
#include "cli/TimeRangeCheck.h"

#include "Tonaro/Presentation/OutputDestination.h"
#include "Tonaro/Presentation/ValueFormatting.h"
#include "TonaroDSP/CutoffDetector.h"
#include "TonaroDomain/SpectrogramSettings.h"
#include "TonaroEngine/AnalysisEngine.h"

#include <QCommandLineParser>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <mutex>

namespace tonaro::cli {

namespace {

int usageError(const QString& problem) {
    QTextStream(stderr) << problem << "\nUso: tonaro-cli analyze [--fft PUNTOS] [--window "
                        << windowNameChoices()
                        << "] [--channel " << channelNameChoices()
                        << "] [--stream N] [--columns N] [--from SEGUNDOS --to SEGUNDOS] "
                           "[--batch-settings] [--decoder NOMBRE] [--json] [--spectrogram-out ARCHIVO.npy] "
                           "ARCHIVO\n";
    return exitUsage;
}

// The name of the provider that opened the analysed file, as the registry reports it from the engine's
// thread.
class OpenedDecoderName {
  public:
    void set(const std::string& name) {
        std::lock_guard lock(mutex_);
        name_ = name;
    }
    std::string get() const {
        std::lock_guard lock(mutex_);
        return name_;
    }

  private:
    mutable std::mutex mutex_;
    std::string name_;
};

struct Options {
    SpectrogramSettings settings;
    std::filesystem::path file;
    bool asJson = false;
    std::optional<std::filesystem::path> spectrogramOut;
};

// Fills `options` from the parsed command line; returns a problem text for a usage error.
std::optional<QString> readOptions(const QCommandLineParser& parser, const QCommandLineOption& fft,
                                   const QCommandLineOption& window, const QCommandLineOption& channel,
                                   const QCommandLineOption& stream, const QCommandLineOption& columns,
                                   const QCommandLineOption& from, const QCommandLineOption& to,
                                   const QCommandLineOption& batch, Options& options) {
    const bool batchSettings = parser.isSet(batch);
    for (const auto* option : {&fft, &window, &channel, &stream, &columns, &from, &to})
        if (batchSettings && parser.isSet(*option))
            return "--batch-settings no admite --" + option->names().front() + ".";
    SpectrogramSettings& settings = options.settings;
    if (batchSettings)
        settings = AnalysisEngine::batchSettings();

    if (auto problem = readFFTSize(parser, fft, settings.fftSize))
        return problem;
    if (auto problem = readWindow(parser, window, settings.window))
        return problem;
    if (auto problem = readChannel(parser, channel, settings.channel))
        return problem;
    bool ok = false;
    if (parser.isSet(stream)) {
        settings.streamIndex = parser.value(stream).toLongLong(&ok);
        if (!ok || settings.streamIndex < 0)
            return "La pista debe ser un número entero desde 0: " + parser.value(stream);
    }
    if (parser.isSet(columns)) {
        settings.maximumColumnCount = parser.value(columns).toLongLong(&ok);
        if (!ok || settings.maximumColumnCount < 1)
            return "El número de columnas debe ser un entero positivo: " + parser.value(columns);
    }
    if (parser.isSet(from) != parser.isSet(to))
        return "--from y --to van juntos.";
    if (parser.isSet(from)) {
        bool lowerOk = false, upperOk = false;
        const double lower = parser.value(from).toDouble(&lowerOk);
        const double upper = parser.value(to).toDouble(&upperOk);
        if (!lowerOk || !upperOk)
            return "Los límites del intervalo deben ser números de segundos.";
        // Whether the bounds are usable is the engine's decision (it refuses non-finite or reversed ones).
        settings.timeRange = TimeRange{lower, upper};
    }
    return std::nullopt;
}

// Where the analysed audio starts in the file, in seconds: the segment map gives times in the file.
double segmentOffset(const SpectrogramSettings& settings) {
    return settings.timeRange ? std::max(0.0, settings.timeRange->lower) : 0.0;
}

void printPlain(const std::filesystem::path& file, const std::string& providerName,
                const AnalysisResult& result, const std::optional<CutoffDetector::Result>& evidence,
                bool restricted, double elapsedSeconds) {
    namespace format = ValueFormatting;
    const SpectrogramLayout& layout = result.spectrogram.layout;
    QTextStream out(stdout);
    // The name, and the codec name inside the summary and the verdict, come from the file.
    const TerminalText terminal(stdout);
    out << "Archivo: " << terminal.value(QFile::decodeName(file.filename().c_str())) << "\n";
    out << "Decodificador: " << QString::fromStdString(providerName) << " · "
        << terminal.value(format::fileSummary(result.info)) << "\n";
    out << "Espectrograma: " << layout.columnCount << " columnas × " << layout.binCount << " bandas, "
        << format::timeLabel(layout.duration, true) << "\n";
    if (evidence)
        out << "Corte: " << format::frequencyLabel(evidence->frequency, true)
            << (evidence->isWall ? " (pared, " : " (caída, ")
            << format::decibelLabel(float(evidence->steepness)) << ")\n";
    if (restricted)
        out << "Veredicto: no se calcula para un intervalo del archivo\n";
    else
        out << terminal.lines(verdictLines(result.quality));
    out << "Tiempo: " << format::fixedPoint(elapsedSeconds, 2) << " s\n";
}

} // namespace

int runAnalyze(const QStringList& arguments) {
    const QCommandLineOption fft = fftOption();
    const QCommandLineOption window = windowOption();
    const QCommandLineOption channel = channelOption();
    const QCommandLineOption stream("stream", "Pista de audio, contando desde 0 (0).", "N");
    const QCommandLineOption columns("columns",
                                     "Número máximo de columnas (" +
                                         QString::number(SpectrogramSettings{}.maximumColumnCount) + ").",
                                     "N");
    const QCommandLineOption from("from", "Inicio del intervalo analizado, en segundos.", "SEGUNDOS");
    const QCommandLineOption to("to", "Fin del intervalo analizado, en segundos.", "SEGUNDOS");
    const QCommandLineOption batch("batch-settings", "Usa los ajustes del análisis por lotes (como «scan»).");
    const QCommandLineOption decoder = decoderOption();
    const QCommandLineOption json("json", "Escribe el resultado como un objeto JSON.");
    const QCommandLineOption npy("spectrogram-out", "Guarda el espectrograma como matriz NumPy (.npy).",
                                 "ARCHIVO");
    const QCommandLineOption help({"h", "help"}, "Muestra esta ayuda.");
    const CommandSyntax syntax{
        .command = "analyze",
        .description = "Analiza un archivo de audio: espectrograma, corte y veredicto de calidad.",
        .options = {fft, window, channel, stream, columns, from, to, batch, decoder, json, npy, help},
        .arguments = {{"ARCHIVO", "El archivo de audio."}}};

    QCommandLineParser parser;
    if (auto problem = parseArguments(parser, syntax, arguments))
        return usageError(*problem);
    if (parser.isSet(help)) {
        QTextStream(stdout) << helpText(syntax);
        return exitSuccess;
    }
    Options options;
    if (auto problem = readOptions(parser, fft, window, channel, stream, columns, from, to, batch, options))
        return usageError(*problem);
    std::vector<DecoderRegistry::Provider> chosen;
    if (auto problem = chooseProviders(parser, decoder, chosen))
        return usageError(*problem);
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1)
        return usageError(files.isEmpty() ? "Falta el archivo." : "Indique un solo archivo.");
    options.file = commandLinePath(files.front());
    options.asJson = parser.isSet(json);
    if (parser.isSet(npy))
        options.spectrogramOut = commandLinePath(parser.value(npy));

    // A stream or channel the file does not have is refused before anything is analysed.
    const SpectrogramSettings& settings = options.settings;
    if (settings.streamIndex != 0 || !settings.channel.isMix()) {
        if (auto missing = missingStreamOrChannel(DecoderRegistry(chosen), options.file, settings.streamIndex,
                                                  settings.channel)) {
            QTextStream(stderr) << missing->message << "\n";
            if (options.asJson)
                std::cout << jsonText(nlohmann::json{{"error",
                                                      {{"case", missing->errorCase},
                                                       {"message", missing->message.toStdString()}}}})
                          << std::endl;
            return exitUsage;
        }
    }

    // So is a time range that holds no audio of the file.
    if (settings.timeRange) {
        if (auto outside = timeRangeOutsideFile(DecoderRegistry(chosen), options.file, settings.streamIndex,
                                                *settings.timeRange)) {
            QTextStream(stderr) << *outside << "\n";
            if (options.asJson)
                std::cout << jsonText(nlohmann::json{
                                 {"error",
                                  {{"case", "invalidTimeRange"}, {"message", outside->toStdString()}}}})
                          << std::endl;
            return exitUsage;
        }
    }

    auto decoderName = std::make_shared<OpenedDecoderName>();
    const AnalysisEngine engine{
        DecoderRegistry(std::move(chosen),
                        [decoderName](const std::string& name) { decoderName->set(name); }),
        std::nullopt, CommandLineLogSink::shared()};

    try {
        // An output that would be refused is refused before the analysis, not after it.
        if (options.spectrogramOut)
            if (auto reason = OutputDestination::refusal(*options.spectrogramOut, {options.file}))
                throw TonaroError::exportFailed(reason->toStdString());
        const auto started = std::chrono::steady_clock::now();
        // On this thread: the tool waits for the result anyway, and the cutoff evidence it prints is the one
        // the verdict was made from, measured once.
        AnalysisEngine::MeasuredResult measured = [&] {
            try {
                return engine.runMeasured(options.file, options.settings, {}, {}, true);
            } catch (const TonaroError&) {
                throw;
            } catch (const std::exception& error) {
                throw TonaroError::analysisFailed(error.what());
            }
        }();
        const AnalysisResult& result = measured.result;
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const auto& evidence = measured.cutoffEvidence;
        if (options.spectrogramOut)
            writeNpy(result.spectrogram, *options.spectrogramOut, options.file);

        const std::string providerName = decoderName->get();
        if (options.asJson) {
            const nlohmann::json output{
                {"file", options.file.string()},
                {"decoder", providerName},
                {"info", infoJson(result.info)},
                {"settings", options.settings},
                {"layout", layoutJson(result.spectrogram.layout)},
                {"evidence", evidence ? evidenceJson(*evidence) : nlohmann::json(nullptr)},
                {"segments", evidence ? segmentMapJson(evidence->segments, segmentOffset(options.settings))
                                      : nlohmann::json(nullptr)},
                {"quality", result.quality ? qualityJson(*result.quality) : nlohmann::json(nullptr)},
                {"presentation",
                 result.quality ? presentationJson(*result.quality) : nlohmann::json(nullptr)},
                {"elapsedSeconds", elapsed}};
            std::cout << jsonText(output) << std::endl;
        } else {
            printPlain(options.file, providerName, result, evidence, options.settings.timeRange.has_value(),
                       elapsed);
        }
        return exitSuccess;
    } catch (const TonaroError& error) {
        // The message may quote the file's name or extension.
        std::cerr << TerminalText(stderr).lines(error.message()) << std::endl;
        if (options.asJson)
            std::cout << jsonText(nlohmann::json{{"error", errorJson(error)}}) << std::endl;
        return exitFailure;
    }
}

} // namespace tonaro::cli
