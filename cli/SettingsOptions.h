#pragma once

#include "TonaroDomain/ChannelSelection.h"
#include "TonaroDomain/FFTSize.h"
#include "TonaroDomain/WindowFunction.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

// The --fft, --window and --channel options of the commands that compute a spectrogram, with their limits and
// names taken from the settings types themselves.
namespace tonaro::cli {

// "--fft PUNTOS": a power of two from FFTSize's minimum to its maximum; the default is the settings' one.
QCommandLineOption fftOption();
// "--window VENTANA": one of the window functions' raw names.
QCommandLineOption windowOption();
// "hann|hamming|blackmanHarris", for the usage lines.
QString windowNameChoices();

// Sets `size` from the option when it is given; returns the problem text for a value that is not a size.
std::optional<QString> readFFTSize(const QCommandLineParser& parser, const QCommandLineOption& option,
                                   FFTSize& size);
// Sets `window` from the option when it is given; returns the problem text for an unknown name.
std::optional<QString> readWindow(const QCommandLineParser& parser, const QCommandLineOption& option,
                                  WindowFunction& window);

// "--channel CANAL": mix, mid, side or a channel number from 0.
QCommandLineOption channelOption();
// "mix|mid|side|N", for the usage lines.
QString channelNameChoices();
// Sets `channel` from the option when it is given; returns the problem text for a value that names none.
std::optional<QString> readChannel(const QCommandLineParser& parser, const QCommandLineOption& option,
                                   ChannelSelection& channel);

// "a, b o c": a Spanish list of alternatives.
QString alternatives(const QStringList& items);

} // namespace tonaro::cli
