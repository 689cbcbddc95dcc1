#include "cli/ArgumentParsing.h"
#include "cli/CommandLineLogSink.h"
#include "cli/CommandLinePath.h"
#include "cli/Commands.h"
#include "cli/SettingsOptions.h"

#include "Tonaro/Export/PNGImageExporter.h"
#include "Tonaro/Presentation/OutputDestination.h"
#include "TonaroDecoding/DefaultProviders.h"
#include "TonaroEngine/AnalysisEngine.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTextStream>

#include <cmath>
#include <iostream>

namespace tonaro::cli {

namespace {

int usageError(const QString& problem) {
    QTextStream(stderr) << problem
                        << "\nUso: tonaro-cli png [--palette PALETA] [--upper DB] [--lower DB] [--fft PUNTOS] "
                           "[--window "
                        << windowNameChoices() << "] ARCHIVO SALIDA.png\n";
    return exitUsage;
}

std::optional<float> decibels(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::abs(value) > 1000)
        return std::nullopt;
    return static_cast<float>(value);
}

} // namespace

int runPng(const QStringList& arguments) {
    const QCommandLineOption palette(
        "palette", "Paleta: spectrum, sox, mono, aurora, magma o glacier (spectrum).", "PALETA");
    const QCommandLineOption upper("upper", "Límite superior en dB (0).", "DB");
    const QCommandLineOption lower("lower", "Límite inferior en dB (-120).", "DB");
    const QCommandLineOption fft = fftOption();
    const QCommandLineOption window = windowOption();
    const QCommandLineOption help({"h", "help"}, "Muestra esta ayuda.");
    const CommandSyntax syntax{
        .command = "png",
        .description = "Analiza un archivo de audio y guarda su espectrograma como póster PNG.",
        .options = {palette, upper, lower, fft, window, help},
        .arguments = {{"ARCHIVO", "El archivo de audio."}, {"SALIDA", "El archivo PNG que se escribe."}}};

    QCommandLineParser parser;
    if (auto problem = parseArguments(parser, syntax, arguments))
        return usageError(*problem);
    if (parser.isSet(help)) {
        QTextStream(stdout) << helpText(syntax);
        return exitSuccess;
    }

    SpectrogramExportRequest request;
    if (parser.isSet(palette)) {
        auto chosen = spectrogramPaletteFromRawValue(parser.value(palette).toStdString());
        if (!chosen)
            return usageError("Paleta desconocida: " + parser.value(palette) +
                              " (spectrum, sox, mono, aurora, magma o glacier).");
        request.palette = *chosen;
    }
    // The viewer's limits, refused rather than clamped: upper within −190…0, lower not under −200 and at
    // least 10 dB below upper.
    float upperDB = request.decibelRange.upper, lowerDB = request.decibelRange.lower;
    const float highestLower = DecibelRange::ceiling - DecibelRange::minimumSpan;
    const float lowestUpper = DecibelRange::floor + DecibelRange::minimumSpan;
    if (parser.isSet(upper)) {
        auto value = decibels(parser.value(upper));
        if (!value)
            return usageError("El límite superior debe ser un número de dB: " + parser.value(upper));
        if (*value > DecibelRange::ceiling || *value < lowestUpper)
            return usageError(QString("El límite superior debe estar entre %1 y %2 dB: %3")
                                  .arg(lowestUpper)
                                  .arg(DecibelRange::ceiling)
                                  .arg(parser.value(upper)));
        upperDB = *value;
    }
    if (parser.isSet(lower)) {
        auto value = decibels(parser.value(lower));
        if (!value)
            return usageError("El límite inferior debe ser un número de dB: " + parser.value(lower));
        if (*value < DecibelRange::floor || *value > highestLower)
            return usageError(QString("El límite inferior debe estar entre %1 y %2 dB: %3")
                                  .arg(DecibelRange::floor)
                                  .arg(highestLower)
                                  .arg(parser.value(lower)));
        lowerDB = *value;
    }
    if (upperDB - lowerDB < DecibelRange::minimumSpan)
        return usageError(QString("El límite inferior (%1 dB) debe quedar al menos %2 dB por debajo del "
                                  "superior (%3 dB).")
                              .arg(lowerDB)
                              .arg(DecibelRange::minimumSpan)
                              .arg(upperDB));
    request.decibelRange = DecibelRange(upperDB, lowerDB);

    SpectrogramSettings& settings = request.settings;
    if (auto problem = readFFTSize(parser, fft, settings.fftSize))
        return usageError(*problem);
    if (auto problem = readWindow(parser, window, settings.window))
        return usageError(*problem);
    const QStringList files = parser.positionalArguments();
    if (files.size() != 2)
        return usageError(files.size() < 2 ? "Faltan el archivo de audio y el PNG de salida."
                                           : "Indique un archivo de audio y un PNG de salida.");
    const std::filesystem::path file = commandLinePath(files.at(0));
    const std::filesystem::path destination = commandLinePath(files.at(1));
    // Refused before the analysis: a name that is not .png, a device, pipe, socket or folder, the input itself.
    if (auto reason = OutputDestination::refusal(destination, {file}, QStringLiteral(".png"))) {
        std::cerr << TonaroError::exportFailed(reason->toStdString()).message() << std::endl;
        return exitFailure;
    }

    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        std::cerr << "La orden png necesita la aplicación gráfica para dibujar el texto." << std::endl;
        return exitFailure;
    }
    try {
        const AnalysisEngine engine(DecoderRegistry(defaultProviders()),
                                    {.logSink = CommandLineLogSink::shared()});
        auto events = engine.analyze(file, settings);
        std::optional<AnalysisResult> result;
        while (auto event = events.next())
            if (auto* completed = std::get_if<AnalysisResult>(&*event))
                result = std::move(*completed);
        if (!result)
            throw TonaroError::analysisFailed("El análisis terminó sin resultado");
        request.info = std::move(result->info);
        request.spectrogram = std::move(result->spectrogram);
        request.quality = std::move(result->quality);
        PNGImageExporter().exportImage(request, destination);
        QTextStream(stdout) << "Imagen guardada en "
                            << QString::fromStdString(destination.filename().string()) << "\n";
        return exitSuccess;
    } catch (const TonaroError& error) {
        std::cerr << error.message() << std::endl;
        return exitFailure;
    }
}

} // namespace tonaro::cli
