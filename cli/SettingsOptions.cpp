/*
 * Describes the spectrogram options for the parser and turns the typed values into settings.
 * Window names, DFT limits and the defaults shown for both come from the settings types, so a
 * function added to allWindowFunctions reaches the help, the usage line and the error text
 * together. The three readers share one contract: nullopt when the option is absent or its value
 * was accepted, otherwise a Spanish message with the caller's variable left untouched. The caller
 * must therefore fill that variable with its default beforehand.
 */
#include "cli/SettingsOptions.h"

#include "TonaroDomain/SpectrogramSettings.h"

namespace tonaro::cli {

namespace {

QStringList windowNames() {
    QStringList names;
    for (const WindowFunction window : allWindowFunctions)
        names << QString::fromStdString(rawValue(window));
    return names;
}

QString pointsRange() {
    return QString::number(FFTSize::minimum().size()) + " a " + QString::number(FFTSize::maximum().size());
}

} // namespace

QCommandLineOption fftOption() {
    // The default appears in the description only and is not registered with the option, which is
    // why the readers ask isSet() before they look at a value.
    return QCommandLineOption("fft",
                              "Puntos de la DFT, potencia de dos de " + pointsRange() + " (" +
                                  QString::number(SpectrogramSettings{}.fftSize.size()) + ").",
                              "PUNTOS");
}

QCommandLineOption windowOption() {
    return QCommandLineOption("window",
                              "Ventana: " + alternatives(windowNames()) + " (" +
                                  QString::fromStdString(rawValue(SpectrogramSettings{}.window)) + ").",
                              "VENTANA");
}

QString windowNameChoices() {
    return windowNames().join('|');
}

std::optional<QString> readFFTSize(const QCommandLineParser& parser, const QCommandLineOption& option,
                                   FFTSize& size) {
    if (!parser.isSet(option))
        return std::nullopt;
    const QString text = parser.value(option);
    bool ok = false;
    const qlonglong points = text.toLongLong(&ok);
    // fromPointCount() is asked only when the whole text parsed as a 64-bit integer. Text such as
    // "abc", "1e3" or a number too large for the type leaves ok false and ends in the same message
    // as a size it turns down.
    const std::optional<FFTSize> chosen = ok ? FFTSize::fromPointCount(points) : std::nullopt;
    if (!chosen)
        return "El tamaño de la DFT debe ser una potencia de dos entre " +
               QString::number(FFTSize::minimum().size()) + " y " +
               QString::number(FFTSize::maximum().size()) + ": " + text;
    size = *chosen;
    return std::nullopt;
}

std::optional<QString> readWindow(const QCommandLineParser& parser, const QCommandLineOption& option,
                                  WindowFunction& window) {
    if (!parser.isSet(option))
        return std::nullopt;
    const QString name = parser.value(option);
    const std::optional<WindowFunction> chosen = windowFunctionFromRawValue(name.toStdString());
    if (!chosen)
        return "Ventana desconocida: " + name + " (" + alternatives(windowNames()) + ").";
    window = *chosen;
    return std::nullopt;
}

QCommandLineOption channelOption() {
    return QCommandLineOption(
        "channel",
        "Canal: mix (promedio de todos), mid ((L+R)/2) o side ((L−R)/2) de un archivo estéreo, o el número "
        "de un canal desde 0 (mix).",
        "CANAL");
}

QString channelNameChoices() {
    return QStringLiteral("mix|mid|side|N");
}

std::optional<QString> readChannel(const QCommandLineParser& parser, const QCommandLineOption& option,
                                   ChannelSelection& channel) {
    if (!parser.isSet(option))
        return std::nullopt;
    const QString value = parser.value(option);
    if (value == "mix") {
        channel = ChannelSelection::mix();
    } else if (value == "mid") {
        channel = ChannelSelection::mid();
    } else if (value == "side") {
        channel = ChannelSelection::side();
    } else {
        // The three words match exactly, so "Mix" lands here, fails to parse and is refused; "-1"
        // parses but is refused as negative. No file is open at this point, so 5 is accepted even
        // for a stereo file; missingStreamOrChannel is what compares the index with the real
        // channel count.
        bool ok = false;
        const qlonglong index = value.toLongLong(&ok);
        if (!ok || index < 0)
            return "El canal debe ser «mix», «mid», «side» o un número desde 0: " + value;
        channel = ChannelSelection::channel(index);
    }
    return std::nullopt;
}

QString alternatives(const QStringList& items) {
    // Also keeps an empty list away from back(), which needs an element. From {"a", "b", "c"} the
    // first two are joined as "a, b" and the last follows " o ".
    if (items.size() < 2)
        return items.join("");
    return items.mid(0, items.size() - 1).join(", ") + " o " + items.back();
}

} // namespace tonaro::cli
