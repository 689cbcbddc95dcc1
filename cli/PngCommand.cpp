/*
 * Draws the spectrogram of one audio file into a PNG: the options fill a SpectrogramExportRequest,
 * the analysis engine supplies its info, spectrogram and quality, and the exporter writes the
 * picture. Options, file count and destination are checked before the analysis starts, so a wrong
 * one costs no decoding. Mistakes in the arguments end through usageError; a refused destination,
 * a missing graphical application or a TonaroError ends with exitFailure and a message on standard
 * error.
 */
#include "cli/ArgumentParsing.h"
#include "cli/CommandLineLogSink.h"
#include "cli/CommandLinePath.h"
#include "cli/Commands.h"
#include "cli/SettingsOptions.h"

#include "Tonaro/Export/PNGImageExporter.h"
#include "Tonaro/Presentation/OutputDestination.h"
#include "TonaroDecoding/DefaultProviders.h"
#include "TonaroEngine/AnalysisEngine.h"

#include <QGuiApplication>
#include <QTextStream>

#include <cmath>
#include <iostream>

namespace tonaro::cli {

namespace {

// Empty when the text is not a usable number. The parse accepts "nan" and "inf", hence the finite
// test, and the bound of 1000 keeps a value such as 1e300 from overflowing the cast to float. The
// narrower limits of the scale are checked by the caller, which has its own message for them.
std::optional<float> decibels(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::abs(value) > 1000)
        return std::nullopt;
    return static_cast<float>(value);
}

} // namespace

int runPng(const QStringList& arguments) {
    CommandLine commandLine(
        {.command = "png",
         .description = "Analiza un archivo de audio y guarda su espectrograma como póster PNG.",
         .options = {{.name = "palette",
                      .valueName = "PALETA",
                      .help = "Paleta: spectrum, sox, mono, aurora, magma o glacier (spectrum)."},
                     {.name = "upper", .valueName = "DB", .help = "Límite superior en dB (0)."},
                     {.name = "lower", .valueName = "DB", .help = "Límite inferior en dB (-120)."},
                     OptionSpec::from(fftOption()),
                     OptionSpec::from(windowOption(), windowNameChoices())},
         .arguments = {{"ARCHIVO", "El archivo de audio."},
                       {.name = "SALIDA",
                        .description = "El archivo PNG que se escribe.",
                        .usageSyntax = "SALIDA.png"}}});
    if (auto status = commandLine.parse(arguments))
        return *status;

    SpectrogramExportRequest request;
    if (commandLine.isSet("palette")) {
        auto chosen = spectrogramPaletteFromRawValue(commandLine.value("palette").toStdString());
        if (!chosen)
            return commandLine.usageError("Paleta desconocida: " + commandLine.value("palette") +
                                          " (spectrum, sox, mono, aurora, magma o glacier).");
        request.palette = *chosen;
    }
    // The viewer's limits, refused rather than clamped: upper within −190…0, lower not under −200 and at
    // least 10 dB below upper.
    float upperDB = request.decibelRange.upper, lowerDB = request.decibelRange.lower;
    // Each limit must leave room for the minimum span on its other side: with 0, −200 and 10 dB,
    // lower may reach 0 − 10 = −10 and upper may go down to −200 + 10 = −190.
    const float highestLower = DecibelRange::ceiling - DecibelRange::minimumSpan;
    const float lowestUpper = DecibelRange::floor + DecibelRange::minimumSpan;
    if (commandLine.isSet("upper")) {
        auto value = decibels(commandLine.value("upper"));
        if (!value)
            return commandLine.usageError("El límite superior debe ser un número de dB: " +
                                          commandLine.value("upper"));
        if (*value > DecibelRange::ceiling || *value < lowestUpper)
            return commandLine.usageError(QString("El límite superior debe estar entre %1 y %2 dB: %3")
                                              .arg(lowestUpper)
                                              .arg(DecibelRange::ceiling)
                                              .arg(commandLine.value("upper")));
        upperDB = *value;
    }
    if (commandLine.isSet("lower")) {
        auto value = decibels(commandLine.value("lower"));
        if (!value)
            return commandLine.usageError("El límite inferior debe ser un número de dB: " +
                                          commandLine.value("lower"));
        if (*value < DecibelRange::floor || *value > highestLower)
            return commandLine.usageError(QString("El límite inferior debe estar entre %1 y %2 dB: %3")
                                              .arg(DecibelRange::floor)
                                              .arg(highestLower)
                                              .arg(commandLine.value("lower")));
        lowerDB = *value;
    }
    // Two limits that are valid alone can still be too close, also when only one was given: upper
    // −115 against a lower of −120 leaves 5 dB and is refused. Swapped limits give a negative
    // difference and fail here too.
    if (upperDB - lowerDB < DecibelRange::minimumSpan)
        return commandLine.usageError(
            QString("El límite inferior (%1 dB) debe quedar al menos %2 dB por debajo del "
                    "superior (%3 dB).")
                .arg(lowerDB)
                .arg(DecibelRange::minimumSpan)
                .arg(upperDB));
    request.decibelRange = DecibelRange(upperDB, lowerDB);

    // A reference into the request, so the FFT size and window read here serve both the analysis
    // and the exported picture.
    SpectrogramSettings& settings = request.settings;
    if (auto problem = readFFTSize(commandLine.parser(), fftOption(), settings.fftSize))
        return commandLine.usageError(*problem);
    if (auto problem = readWindow(commandLine.parser(), windowOption(), settings.window))
        return commandLine.usageError(*problem);
    const QStringList files = commandLine.positionalArguments();
    if (files.size() != 2)
        return commandLine.usageError(files.size() < 2 ? "Faltan el archivo de audio y el PNG de salida."
                                                       : "Indique un archivo de audio y un PNG de salida.");
    const std::filesystem::path file = commandLinePath(files.at(0));
    const std::filesystem::path destination = commandLinePath(files.at(1));
    // Refused before the analysis: a name that is not .png, a device, pipe, socket or folder, the input
    // itself.
    if (auto reason = OutputDestination::refusal(destination, {file}, QStringLiteral(".png"))) {
        std::cerr << TonaroError::exportFailed(reason->toStdString()).message() << std::endl;
        return exitFailure;
    }

    // Text drawing needs a QGuiApplication; the cast gives null for a plain QCoreApplication and
    // also when no application exists.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        std::cerr << "La orden png necesita la aplicación gráfica para dibujar el texto." << std::endl;
        return exitFailure;
    }
    try {
        const AnalysisEngine engine(DecoderRegistry(defaultProviders()),
                                    {.logSink = CommandLineLogSink::shared()});
        auto events = engine.analyze(file, settings);
        // Events are pulled until the stream is empty; those that carry no AnalysisResult are
        // passed over.
        std::optional<AnalysisResult> result;
        while (auto event = events.next())
            if (auto* completed = std::get_if<AnalysisResult>(&*event))
                result = std::move(*completed);
        // Thrown rather than printed here, so that it ends in the same handler as a decoding or
        // export failure.
        if (!result)
            throw TonaroError::analysisFailed("El análisis terminó sin resultado");
        // The result is not used again, so its parts are moved; palette, range and settings are
        // already in the request.
        request.info = std::move(result->info);
        request.spectrogram = std::move(result->spectrogram);
        request.quality = std::move(result->quality);
        PNGImageExporter().exportImage(request, destination);
        // Reached only when the export did not throw.
        QTextStream(stdout) << "Imagen guardada en "
                            << QString::fromStdString(destination.filename().string()) << "\n";
        return exitSuccess;
    } catch (const TonaroError& error) {
        std::cerr << error.message() << std::endl;
        return exitFailure;
    }
}

} // namespace tonaro::cli
