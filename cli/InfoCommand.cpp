/*
 * Opens one stream of an audio file and prints its properties with the name of the decoder that
 * accepted it. runInfo validates the stream number, the decoder and the file count, checks that a
 * stream other than the first exists, and only then opens the decoder. Its info goes to printPlain
 * or, with --json, into one object. Bad input ends with the usage status, a TonaroError with the
 * failure status.
 */
#include "cli/ArgumentParsing.h"
#include "cli/CommandFailure.h"
#include "cli/CommandLinePath.h"
#include "cli/Commands.h"
#include "cli/DecoderOption.h"
#include "cli/JsonForms.h"
#include "cli/StreamAndChannelCheck.h"
#include "cli/TerminalText.h"

#include "Tonaro/Presentation/ValueFormatting.h"
#include "TonaroDecoding/DecoderRegistry.h"
#include "TonaroDomain/TonaroError.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <iostream>

namespace tonaro::cli {

namespace {

QString text(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

void printPlain(const AudioFileInfo& info, const std::string& providerName) {
    namespace format = ValueFormatting;
    QTextStream out(stdout);
    const TerminalText terminal(stdout);
    // The file name and the codec name come from the file, so both go through TerminalText before
    // they reach the terminal.
    out << "Archivo: " << terminal.value(QFile::decodeName(info.fileName().c_str())) << "\n";
    out << "Decodificador: " << text(providerName) << "\n";
    out << "Códec: " << terminal.value(text(info.codecName)) << "\n";
    out << "Tasa de bits: " << format::kbpsLabel(info.bitrate).value_or("desconocida") << "\n";
    out << "Frecuencia de muestreo: " << format::hertzLabel(info.sampleRate) << "\n";
    out << "Bits por muestra: " << format::bitsLabel(info.bitsPerSample).value_or("desconocidos") << "\n";
    out << "Canales: " << format::channelsLabel(info.channelCount) << "\n";
    out << "Duración: " << format::timeLabel(info.duration(), true) << "\n";
    out << "Muestras por canal: ";
    // A count of 0 stands for an unknown length, so it is not printed as a number.
    if (info.frameCount > 0)
        out << info.frameCount << "\n";
    else
        out << "desconocidas\n";
    // Counted from 1 for the reader while --stream counts from 0: --stream 1 on a file with three
    // streams prints "Pista: 2 de 3".
    out << "Pista: " << (info.streamIndex + 1) << " de " << info.streamCount << "\n";
    out << "Sin pérdidas: " << (info.isLossless ? "sí" : "no") << "\n";
}

} // namespace

// tonaro-cli info [--stream N] [--decoder NAME] [--json] FILE: the facts of one audio stream and the decoder
// that opened it.
int runInfo(const QStringList& arguments) {
    CommandLine commandLine(
        {.command = "info",
         .description = "Muestra los datos de una pista de audio y el decodificador que la abre.",
         .options = {{.name = "stream",
                      .valueName = "N",
                      .help = "Pista de audio que se abre, contando desde 0 (0 por omisión).",
                      .defaultValue = "0"},
                     OptionSpec::from(decoderOption()),
                     {.name = "json", .help = "Escribe el resultado como un objeto JSON."}},
         .arguments = {{"ARCHIVO", "El archivo de audio."}}});
    if (auto status = commandLine.parse(arguments))
        return *status;
    bool isNumber = false;
    // A text that isn't a whole number gives 0, which is also a valid stream, so only the flag
    // tells "abc" from "0". Without the option the default "0" passes through here as well.
    const qlonglong streamIndex = commandLine.value("stream").toLongLong(&isNumber);
    if (!isNumber || streamIndex < 0)
        return commandLine.usageError("La pista debe ser un número entero desde 0: " +
                                      commandLine.value("stream"));
    std::vector<DecoderRegistry::Provider> providers;
    if (auto problem = chooseProviders(commandLine.parser(), decoderOption(), providers))
        return commandLine.usageError(*problem);
    const QStringList files = commandLine.positionalArguments();
    // Counted before files.front() is read below, which needs a list that isn't empty.
    if (files.size() != 1)
        return commandLine.usageError(files.isEmpty() ? "Falta el archivo." : "Indique un solo archivo.");
    const bool asJson = commandLine.isSet("json");
    const std::filesystem::path path = commandLinePath(files.front());

    try {
        const DecoderRegistry registry(std::move(providers));
        // The first stream skips this check, and a problem with it surfaces from openDecoder as a
        // TonaroError. A later stream that doesn't exist counts as a wrong argument: it ends with
        // the usage status, here without the usage line.
        if (streamIndex != 0) {
            if (auto missing = missingStreamOrChannel(registry, path, streamIndex, std::nullopt)) {
                QTextStream(stderr) << missing->message << "\n";
                // Written by hand because there is no TonaroError to pass to errorJson; the object
                // still sits under the same "error" key that reportFailure uses.
                if (asJson)
                    std::cout << jsonText(nlohmann::json{{"error",
                                                          {{"case", missing->errorCase},
                                                           {"message", missing->message.toStdString()}}}})
                              << std::endl;
                return exitUsage;
            }
        }
        // The registry picks among the providers left by --decoder and also says which one opened
        // the file. `opened` has to outlive the uses of `info`, which may refer into its decoder.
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
        return reportFailure(error, asJson);
    }
}

} // namespace tonaro::cli
