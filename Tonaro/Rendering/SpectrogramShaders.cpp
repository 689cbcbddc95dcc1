#include "Tonaro/Rendering/SpectrogramShaders.h"

#include <QFile>

#include <stdexcept>

namespace tonaro::SpectrogramShaders {

namespace {

// The sources are compiled into the library's resources, so failing to read one is a build fault.
QByteArray readResource(const char* path) {
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("falta el recurso ") + path);
    return file.readAll();
}

} // namespace

QByteArray spectrogramVertex() {
    return readResource(":/Tonaro/Rendering/shaders/spectrogram.vert");
}

QByteArray spectrogramFragment() {
    return readResource(":/Tonaro/Rendering/shaders/spectrogram.frag");
}

QByteArray plotFrameFragment() {
    return readResource(":/Tonaro/Rendering/shaders/plotframe.frag");
}

} // namespace tonaro::SpectrogramShaders
