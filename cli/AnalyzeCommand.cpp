#include "cli/ArgumentParsing.h"
#include "cli/AnalysisJson.h"
#include "cli/CommandLinePath.h"
#include "cli/Commands.h"
#include "cli/DecoderOption.h"
#include "cli/JsonForms.h"

#include "Tonaro/ValueFormatting.h"
#include "TonaroDSP/CutoffDetector.h"
#include "TonaroEngine/AnalysisEngine.h"

#include <QCommandLineParser>
#include <QFile>
#include <QTextStream>

#include <bit>
#include <chrono>
#include <iostream>
#include <mutex>

namespace tonaro::cli {

namespace {

int usageError(const QString& problem) {
    QTextStream(stderr)
        << problem
        << "\nUso: tonaro-cli analyze [--fft PUNTOS] [--window hann|hamming|blackmanHarris] "
           "[--channel mix|N] [--stream N] [--columns N] [--from SEGUNDOS --to SEGUNDOS] "
           "[--batch-settings] [--decoder NOMBRE] [--json] [--spectrogram-out ARCHIVO.npy] ARCHIVO\n";
    return exitUsage;
}

// Passes every call to the provider it wraps and remembers the name of the one that opened the file, so the
// command can say which decoder served it.
class RecordingProvider : public AudioDecoderProviding {
  public:
    struct Record {
        std::mutex mutex;
        std::string providerName;
    };
    RecordingProvider(DecoderRegistry::Provider inner, std::shared_ptr<Record> record)
        : inner_(std::move(inner)), record_(std::move(record)) {}
    std::string name() const override { return inner_->name(); }
    std::set<std::string> supportedFileExtensions() const override {
        return inner_->supportedFileExtensions();
    }
    std::set<std::string> preferredFileExtensions() const override {
        return inner_->preferredFileExtensions();
    }
    std::shared_ptr<AudioDecoding> makeDecoder(const std::filesystem::path& url,
                                               int64_t streamIndex) const override {
        auto decoder = inner_->makeDecoder(url, streamIndex);
        std::lock_guard lock(record_->mutex);
        record_->providerName = inner_->name();
        return decoder;
    }

  private:
    DecoderRegistry::Provider inner_;
    std::shared_ptr<Record> record_;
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

    bool ok = false;
    if (parser.isSet(fft)) {
        const qlonglong points = parser.value(fft).toLongLong(&ok);
        if (!ok || points < 256 || points > 16384 || (points & (points - 1)) != 0)
            return "El tamaño de la DFT debe ser una potencia de dos entre 256 y 16384: " + parser.value(fft);
        settings.fftSize = FFTSize(std::countr_zero(static_cast<uint64_t>(points)));
    }
    if (parser.isSet(window)) {
        const QString name = parser.value(window);
        if (name == "hann")
            settings.window = WindowFunction::hann;
        else if (name == "hamming")
            settings.window = WindowFunction::hamming;
        else if (name == "blackmanHarris")
            settings.window = WindowFunction::blackmanHarris;
        else
            return "Ventana desconocida: " + name + " (hann, hamming o blackmanHarris).";
    }
    if (parser.isSet(channel)) {
        const QString value = parser.value(channel);
        if (value == "mix") {
            settings.channel = ChannelSelection::mix();
        } else {
            const qlonglong index = value.toLongLong(&ok);
            if (!ok || index < 0)
                return "El canal debe ser «mix» o un número desde 0: " + value;
            settings.channel = ChannelSelection::channel(index);
        }
    }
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

void printPlain(const std::filesystem::path& file, const std::string& providerName,
                const AnalysisResult& result, const std::optional<CutoffDetector::Result>& evidence,
                bool restricted, double elapsedSeconds) {
    namespace format = ValueFormatting;
    const SpectrogramLayout& layout = result.spectrogram.layout;
    QTextStream out(stdout);
    out << "Archivo: " << QFile::decodeName(file.filename().c_str()) << "\n";
    out << "Decodificador: " << QString::fromStdString(providerName) << " · "
        << format::fileSummary(result.info) << "\n";
    out << "Espectrograma: " << layout.columnCount << " columnas × " << layout.binCount << " bandas, "
        << format::timeLabel(layout.duration, true) << "\n";
    if (evidence)
        out << "Corte: " << format::frequencyLabel(evidence->frequency, true)
            << (evidence->isWall ? " (pared, " : " (caída, ")
            << format::decibelLabel(float(evidence->steepness)) << ")\n";
    if (restricted)
        out << "Veredicto: no se calcula para un intervalo del archivo\n";
    else
        out << verdictLines(result.quality);
    out << "Tiempo: " << format::fixedPoint(elapsedSeconds, 2) << " s\n";
}

} // namespace

int runAnalyze(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Analiza un archivo de audio: espectrograma, corte y veredicto de calidad.");
    const QCommandLineOption fft("fft", "Puntos de la DFT, potencia de dos de 256 a 16384 (2048).", "PUNTOS");
    const QCommandLineOption window("window", "Ventana: hann, hamming o blackmanHarris (hann).", "VENTANA");
    const QCommandLineOption channel("channel", "Canal: mix o su número desde 0 (mix).", "CANAL");
    const QCommandLineOption stream("stream", "Pista de audio, contando desde 0 (0).", "N");
    const QCommandLineOption columns("columns", "Número máximo de columnas (4096).", "N");
    const QCommandLineOption from("from", "Inicio del intervalo analizado, en segundos.", "SEGUNDOS");
    const QCommandLineOption to("to", "Fin del intervalo analizado, en segundos.", "SEGUNDOS");
    const QCommandLineOption batch("batch-settings", "Usa los ajustes del análisis por lotes (como «scan»).");
    const QCommandLineOption decoder = decoderOption();
    const QCommandLineOption json("json", "Escribe el resultado como un objeto JSON.");
    const QCommandLineOption npy("spectrogram-out", "Guarda el espectrograma como matriz NumPy (.npy).",
                                 "ARCHIVO");
    const QCommandLineOption help({"h", "help"}, "Muestra esta ayuda.");
    parser.addOptions({fft, window, channel, stream, columns, from, to, batch, decoder, json, npy, help});
    parser.addPositionalArgument("ARCHIVO", "El archivo de audio.");

    if (auto problem = parseArguments(parser, "analyze", arguments))
        return usageError(*problem);
    if (parser.isSet(help)) {
        QTextStream(stdout) << parser.helpText();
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

    auto record = std::make_shared<RecordingProvider::Record>();
    std::vector<DecoderRegistry::Provider> providers;
    for (auto& provider : chosen)
        providers.push_back(std::make_shared<RecordingProvider>(provider, record));
    const AnalysisEngine engine{DecoderRegistry(std::move(providers))};

    try {
        const auto started = std::chrono::steady_clock::now();
        auto events = engine.analyze(options.file, options.settings);
        std::optional<AnalysisResult> result;
        while (auto event = events.next())
            if (auto* completed = std::get_if<AnalysisResult>(&*event))
                result = std::move(*completed);
        if (!result)
            throw TonaroError::analysisFailed("El análisis terminó sin resultado");
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const auto evidence = CutoffDetector::detect(result->spectrogram);
        if (options.spectrogramOut)
            writeNpy(result->spectrogram, *options.spectrogramOut);

        std::string providerName;
        {
            std::lock_guard lock(record->mutex);
            providerName = record->providerName;
        }
        if (options.asJson) {
            const nlohmann::json output{
                {"file", options.file.string()},
                {"decoder", providerName},
                {"info", infoJson(result->info)},
                {"settings", options.settings},
                {"layout", layoutJson(result->spectrogram.layout)},
                {"evidence", evidence ? evidenceJson(*evidence) : nlohmann::json(nullptr)},
                {"quality", result->quality ? qualityJson(*result->quality) : nlohmann::json(nullptr)},
                {"presentation",
                 result->quality ? presentationJson(*result->quality) : nlohmann::json(nullptr)},
                {"elapsedSeconds", elapsed}};
            std::cout << jsonText(output) << std::endl;
        } else {
            printPlain(options.file, providerName, *result, evidence, options.settings.timeRange.has_value(),
                       elapsed);
        }
        return exitSuccess;
    } catch (const TonaroError& error) {
        std::cerr << error.message() << std::endl;
        if (options.asJson)
            std::cout << jsonText(nlohmann::json{{"error", errorJson(error)}}) << std::endl;
        return exitFailure;
    }
}

} // namespace tonaro::cli
