#include "cli/ArgumentParsing.h"
#include "cli/CommandLinePath.h"
#include "cli/Commands.h"
#include "cli/DecoderOption.h"
#include "cli/JsonForms.h"
#include "cli/StreamAndChannelCheck.h"
#include "cli/TerminalText.h"

#include "Tonaro/Presentation/ValueFormatting.h"
#include "TonaroDecoding/DecoderRegistry.h"
#include "TonaroDomain/TonaroError.h"

#include <QCommandLineParser>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <iostream>

namespace tonaro::cli {

namespace {

int usageError(const QString& problem) {
    QTextStream(stderr) << problem
                        << "\nUso: tonaro-cli info [--stream N] [--decoder NOMBRE] [--json] ARCHIVO\n";
    return exitUsage;
}

QString text(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

void printPlain(const AudioFileInfo& info, const std::string& providerName) {
    namespace format = ValueFormatting;
    QTextStream out(stdout);
    const TerminalText terminal(stdout);
    out << "Archivo: " << terminal.value(QFile::decodeName(info.fileName().c_str())) << "\n";
    out << "Decodificador: " << text(providerName) << "\n";
    out << "Códec: " << terminal.value(text(info.codecName)) << "\n";
    out << "Tasa de bits: " << format::kbpsLabel(info.bitrate).value_or("desconocida") << "\n";
    out << "Frecuencia de muestreo: " << format::hertzLabel(info.sampleRate) << "\n";
    out << "Bits por muestra: " << format::bitsLabel(info.bitsPerSample).value_or("desconocidos") << "\n";
    out << "Canales: " << format::channelsLabel(info.channelCount) << "\n";
    out << "Duración: " << format::timeLabel(info.duration(), true) << "\n";
    out << "Muestras por canal: ";
    if (info.frameCount > 0)
        out << info.frameCount << "\n";
    else
        out << "desconocidas\n";
    out << "Pista: " << (info.streamIndex + 1) << " de " << info.streamCount << "\n";
    out << "Sin pérdidas: " << (info.isLossless ? "sí" : "no") << "\n";
}

} // namespace

// tonaro-cli info [--stream N] [--decoder NAME] [--json] FILE: the facts of one audio stream and the decoder
// that opened it.
int runInfo(const QStringList& arguments) {
    const QCommandLineOption streamOption(
        "stream", "Pista de audio que se abre, contando desde 0 (0 por omisión).", "N", "0");
    const QCommandLineOption jsonOption("json", "Escribe el resultado como un objeto JSON.");
    const QCommandLineOption decoder = decoderOption();
    const QCommandLineOption helpOption({"h", "help"}, "Muestra esta ayuda.");
    const CommandSyntax syntax{
        .command = "info",
        .description = "Muestra los datos de una pista de audio y el decodificador que la abre.",
        .options = {streamOption, decoder, jsonOption, helpOption},
        .arguments = {{"ARCHIVO", "El archivo de audio."}}};

    QCommandLineParser parser;
    if (auto problem = parseArguments(parser, syntax, arguments))
        return usageError(*problem);
    if (parser.isSet(helpOption)) {
        QTextStream(stdout) << helpText(syntax);
        return exitSuccess;
    }
    bool isNumber = false;
    const qlonglong streamIndex = parser.value(streamOption).toLongLong(&isNumber);
    if (!isNumber || streamIndex < 0)
        return usageError("La pista debe ser un número entero desde 0: " + parser.value(streamOption));
    std::vector<DecoderRegistry::Provider> providers;
    if (auto problem = chooseProviders(parser, decoder, providers))
        return usageError(*problem);
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1)
        return usageError(files.isEmpty() ? "Falta el archivo." : "Indique un solo archivo.");
    const bool asJson = parser.isSet(jsonOption);
    const std::filesystem::path path = commandLinePath(files.front());

    try {
        const DecoderRegistry registry(std::move(providers));
        if (streamIndex != 0) {
            if (auto missing = missingStreamOrChannel(registry, path, streamIndex, std::nullopt)) {
                QTextStream(stderr) << missing->message << "\n";
                if (asJson)
                    std::cout << jsonText(nlohmann::json{{"error",
                                                          {{"case", missing->errorCase},
                                                           {"message", missing->message.toStdString()}}}})
                              << std::endl;
                return exitUsage;
            }
        }
        const auto opened = registry.openDecoder(path, streamIndex);
        const AudioFileInfo& info = opened.decoder->info();
        if (asJson) {
            const nlohmann::json result{
                {"file", path.string()}, {"decoder", opened.providerName}, {"info", infoJson(info)}};
            std::cout << jsonText(result) << std::endl;
        } else {
            printPlain(info, opened.providerName);
        }
        return exitSuccess;
    } catch (const TonaroError& error) {
        // The message may quote the file's name or extension.
        std::cerr << TerminalText(stderr).lines(error.message()) << std::endl;
        if (asJson)
            std::cout << jsonText(nlohmann::json{{"error", errorJson(error)}}) << std::endl;
        return exitFailure;
    }
}

} // namespace tonaro::cli
