/*
 * Runs the "analyze" command on one audio file and prints the result as a JSON object or as plain
 * text, optionally saving the spectrogram. runAnalyze checks before it works: syntax, option
 * values, decoder, file count, then the stream, channel and time range against the file, and last
 * the output path. Problems up to the time range return a status directly; later ones travel as
 * TonaroError to one handler. The decoder's name takes a side route: the registry's callback
 * stores it in a shared OpenedDecoderName, which is read after the analysis.
 */
#include "cli/AnalysisJson.h"
#include "cli/CommandFailure.h"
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

#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <mutex>

namespace tonaro::cli {

namespace {

// The name of the provider that opened the analysed file, as the registry reports it from the engine's
// thread.
class OpenedDecoderName {
  public:
    // A later report replaces an earlier one, so the last name given is the one printed.
    void set(const std::string& name) {
        std::lock_guard lock(mutex_);
        name_ = name;
    }
    // Returns a copy made under the lock; a reference would let the caller read the string while
    // another thread changes it.
    std::string get() const {
        std::lock_guard lock(mutex_);
        return name_;
    }

  private:
    // Mutable so that the const get() can lock it.
    mutable std::mutex mutex_;
    // Empty until the registry reports a provider.
    std::string name_;
};

// What the command line asks for, apart from the decoder choice, which runAnalyze keeps as a list
// of providers.
struct Options {
    // Starts with the defaults; readOptions may replace it whole with the batch settings before it
    // reads single options.
    SpectrogramSettings settings;
    std::filesystem::path file;
    bool asJson = false;
    // Without a value no spectrogram file is written.
    std::optional<std::filesystem::path> spectrogramOut;
};

// The command's options and argument.
CommandSyntax analyzeSyntax() {
    // The option names are looked up again as text in readOptions and runAnalyze, so a name
    // changed here must change there too. The default shown for "columns" is read from
    // SpectrogramSettings, which keeps the help in step with the code.
    return {.command = "analyze",
            .description = "Analiza un archivo de audio: espectrograma, corte y veredicto de calidad.",
            .options = {OptionSpec::from(fftOption()),
                        OptionSpec::from(windowOption(), windowNameChoices()),
                        OptionSpec::from(channelOption(), channelNameChoices()),
                        {.name = "stream", .valueName = "N", .help = "Pista de audio, contando desde 0 (0)."},
                        {.name = "columns",
                         .valueName = "N",
                         .help = "Número máximo de columnas (" +
                                 QString::number(SpectrogramSettings{}.maximumColumnCount) + ")."},
                        {.name = "from",
                         .valueName = "SEGUNDOS",
                         .help = "Inicio del intervalo analizado, en segundos."},
                        {.name = "to",
                         .valueName = "SEGUNDOS",
                         .help = "Fin del intervalo analizado, en segundos.",
                         .goesWithPrevious = true},
                        {.name = "batch-settings",
                         .help = "Usa los ajustes del análisis por lotes (como «scan»)."},
                        OptionSpec::from(decoderOption()),
                        {.name = "json", .help = "Escribe el resultado como un objeto JSON."},
                        {.name = "spectrogram-out",
                         .valueName = "ARCHIVO",
                         .help = "Guarda el espectrograma como matriz NumPy (.npy).",
                         .usageValue = "ARCHIVO.npy"}},
            .arguments = {{"ARCHIVO", "El archivo de audio."}}};
}

// Fills `options` from the parsed command line; returns a problem text for a usage error.
std::optional<QString> readOptions(const CommandLine& commandLine, Options& options) {
    // The batch settings are a fixed set, so any option that would alter them is refused rather
    // than silently ignored: --batch-settings with --fft gives "--batch-settings no admite --fft."
    // The decoder, JSON and spectrogram output options can still be combined with it.
    const bool batchSettings = commandLine.isSet("batch-settings");
    for (const char* name : {"fft", "window", "channel", "stream", "columns", "from", "to"})
        if (batchSettings && commandLine.isSet(name))
            return QString("--batch-settings no admite --") + name + ".";
    SpectrogramSettings& settings = options.settings;
    // Must come before the readers below, which write single fields into the same object; assigned
    // later, it would discard what they stored.
    if (batchSettings)
        settings = AnalysisEngine::batchSettings();

    // The first problem found is returned at once, so the user sees one problem at a time, and the
    // options may then be half filled.
    if (auto problem = readFFTSize(commandLine.parser(), fftOption(), settings.fftSize))
        return problem;
    if (auto problem = readWindow(commandLine.parser(), windowOption(), settings.window))
        return problem;
    if (auto problem = readChannel(commandLine.parser(), channelOption(), settings.channel))
        return problem;
    bool ok = false;
    if (commandLine.isSet("stream")) {
        // toLongLong returns 0 for text that is not a number, and 0 is a valid stream, so only the
        // flag tells "x" from "0". Whether the file has that stream is checked later, in
        // runAnalyze.
        settings.streamIndex = commandLine.value("stream").toLongLong(&ok);
        if (!ok || settings.streamIndex < 0)
            return "La pista debe ser un número entero desde 0: " + commandLine.value("stream");
    }
    if (commandLine.isSet("columns")) {
        settings.maximumColumnCount = commandLine.value("columns").toLongLong(&ok);
        // The smallest accepted value is 1; 0 and negative numbers are refused along with text.
        if (!ok || settings.maximumColumnCount < 1)
            return "El número de columnas debe ser un entero positivo: " + commandLine.value("columns");
    }
    // True when exactly one of the two is given. Past this point a set "from" implies a set "to",
    // which the next block relies on.
    if (commandLine.isSet("from") != commandLine.isSet("to"))
        return "--from y --to van juntos.";
    if (commandLine.isSet("from")) {
        bool lowerOk = false, upperOk = false;
        const double lower = commandLine.value("from").toDouble(&lowerOk);
        const double upper = commandLine.value("to").toDouble(&upperOk);
        if (!lowerOk || !upperOk)
            return "Los límites del intervalo deben ser números de segundos.";
        // Whether the bounds are usable is the engine's decision (it refuses non-finite or reversed ones).
        settings.timeRange = TimeRange{lower, upper};
    }
    return std::nullopt;
}

// Where the analysed audio starts in the file, in seconds: the segment map gives times in the file.
double segmentOffset(const SpectrogramSettings& settings) {
    // A range from 30 to 60 gives 30. A negative lower bound such as -5 gives 0, because the audio
    // cannot start before the file does. Without a range the segment times are already times in
    // the file.
    return settings.timeRange ? std::max(0.0, settings.timeRange->lower) : 0.0;
}

// Text that comes from the file goes through TerminalText before it is printed; a new line that
// shows file metadata needs the same treatment. The cutoff line is left out when there is no
// evidence.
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
    // Tested before the quality report, because verdictLines would explain a missing verdict as
    // silence or too short audio, which is the wrong reason for a time range.
    if (restricted)
        out << "Veredicto: no se calcula para un intervalo del archivo\n";
    else
        out << terminal.lines(verdictLines(result.quality));
    out << "Tiempo: " << format::fixedPoint(elapsedSeconds, 2) << " s\n";
}

} // namespace

int runAnalyze(const QStringList& arguments) {
    CommandLine commandLine(analyzeSyntax());
    // A value here means that the command ends now with that status; no value means that parsing
    // succeeded and the command goes on.
    if (auto status = commandLine.parse(arguments))
        return *status;
    Options options;
    if (auto problem = readOptions(commandLine, options))
        return commandLine.usageError(*problem);
    // Copied into a registry for the stream and time range checks and moved into the engine's
    // registry afterwards, so a check that needs it must stay before that move.
    std::vector<DecoderRegistry::Provider> chosen;
    if (auto problem = chooseProviders(commandLine.parser(), decoderOption(), chosen))
        return commandLine.usageError(*problem);
    const QStringList files = commandLine.positionalArguments();
    if (files.size() != 1)
        return commandLine.usageError(files.isEmpty() ? "Falta el archivo." : "Indique un solo archivo.");
    options.file = commandLinePath(files.front());
    options.asJson = commandLine.isSet("json");
    if (commandLine.isSet("spectrogram-out"))
        options.spectrogramOut = commandLinePath(commandLine.value("spectrogram-out"));

    // A stream or channel the file does not have is refused before anything is analysed.
    const SpectrogramSettings& settings = options.settings;
    // Stream 0 with the channel mix, the default, skips this check, so an ordinary run does not
    // pay for it.
    if (settings.streamIndex != 0 || !settings.channel.isMix()) {
        if (auto missing = missingStreamOrChannel(DecoderRegistry(chosen), options.file, settings.streamIndex,
                                                  settings.channel)) {
            // The message goes to stderr in both modes. With --json an error object also goes to
            // stdout, so a script that parses stdout finds JSON there.
            QTextStream(stderr) << missing->message << "\n";
            if (options.asJson)
                std::cout << jsonText(nlohmann::json{{"error",
                                                      {{"case", missing->errorCase},
                                                       {"message", missing->message.toStdString()}}}})
                          << std::endl;
            // Asking for something the file does not have counts as wrong usage, not as a failed
            // analysis.
            return exitUsage;
        }
    }

    // So is a time range that holds no audio of the file.
    if (settings.timeRange) {
        // The check returns just a text, unlike the stream check, so the error case is named here.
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

    // Shared because the callback captures it by value: the holder then lives as long as the
    // registry's callback does, and this function can still read it.
    auto decoderName = std::make_shared<OpenedDecoderName>();
    const AnalysisEngine engine{
        DecoderRegistry(std::move(chosen),
                        [decoderName](const std::string& name) { decoderName->set(name); }),
        {.logSink = CommandLineLogSink::shared()}};

    // The output refusal, the analysis and writeNpy all report through TonaroError, so a failure
    // in any of them reaches the handler at the end. writeNpy repeats the refusal check when it
    // writes.
    try {
        // An output that would be refused is refused before the analysis, not after it.
        if (options.spectrogramOut)
            if (auto reason = OutputDestination::refusal(*options.spectrogramOut, {options.file}))
                throw TonaroError::exportFailed(reason->toStdString());
        // Started after the checks and read before the spectrogram is saved, so the elapsed time
        // covers the analysis alone.
        const auto started = std::chrono::steady_clock::now();
        // On this thread: the tool waits for the result anyway, and the cutoff evidence it prints is the one
        // the verdict was made from, measured once.
        AnalysisEngine::MeasuredResult measured = [&] {
            // The lambda lets the result be initialised in one step while foreign exceptions are
            // turned into TonaroError, the type that the outer handler catches.
            try {
                return engine.runMeasured(options.file, options.settings, {}, {}, true);
            } catch (const TonaroError&) {
                // Placed ahead of the general handler so that a TonaroError keeps its own case
                // instead of being wrapped as analysisFailed.
                throw;
            } catch (const std::exception& error) {
                throw TonaroError::analysisFailed(error.what());
            }
        }();
        // A reference into measured, like evidence below, so measured must stay alive and unmoved
        // until the output is printed.
        const AnalysisResult& result = measured.result;
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const auto& evidence = measured.cutoffEvidence;
        // Saved before anything is printed: if writing fails, the user gets the error alone and
        // not a result followed by an error.
        if (options.spectrogramOut)
            writeNpy(result.spectrogram, *options.spectrogramOut, options.file);

        // Read once the analysis has returned, when the provider that opened the file has been
        // reported.
        const std::string providerName = decoderName->get();
        if (options.asJson) {
            // The keys are the same for each successful run. Evidence and segments are null
            // together, and so are quality and presentation, so a reader can test one of a pair.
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
            // A time range, even one that spans the whole file, makes the plain output replace the
            // verdict with a note.
            printPlain(options.file, providerName, result, evidence, options.settings.timeRange.has_value(),
                       elapsed);
        }
        return exitSuccess;
    } catch (const TonaroError& error) {
        // The handler is told about JSON mode because the failure has to be reported in the form
        // the caller asked for; its return value becomes the exit status.
        return reportFailure(error, options.asJson);
    }
}

} // namespace tonaro::cli
