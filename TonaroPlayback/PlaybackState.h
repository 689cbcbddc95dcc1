#pragma once

#include <QString>

#include <atomic>

namespace tonaro {

enum class PlaybackState { stopped, playing, paused };

// What the output thread publishes for the window to read at any time without waiting: the source time
// heard, in seconds.
struct PlaybackPositionCell {
    std::atomic<double> seconds{0.0};
};

// The notices playback shows, in one place.
namespace PlaybackNotice {
inline QString noOutput() { return QStringLiteral("No hay salida de sonido disponible"); }
inline QString outputLost() { return QStringLiteral("Se perdió la salida de sonido; la reproducción se detuvo"); }
inline QString unreadable(const QString& reason) {
    return QStringLiteral("No se puede reproducir el archivo: %1").arg(reason);
}
} // namespace PlaybackNotice

} // namespace tonaro
