/*
 * Grabs the window of a QML item and saves it as PNG under the path read once at construction.
 */
#include "app/Screens/Spectrogram/WindowCapture.h"

#include "TonaroDomain/Logger.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSaveFile>

namespace tonaro {

WindowCapture::WindowCapture(QObject* parent)
    : QObject(parent), path_(qEnvironmentVariable("TONARO_WINDOW_CAPTURE")) {}

void WindowCapture::capture(QQuickItem* item) {
    if (path_.isEmpty() || !item || !item->window())
        return;
    const QImage picture = item->window()->grabWindow();
    QSaveFile file(path_);
    // The first step that fails skips the rest; without commit() QSaveFile drops its temporary
    // file and leaves an existing picture untouched.
    if (picture.isNull() || !file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit())
        Logger("Rendering")
            .error("No se pudo guardar la imagen de la ventana en %{public}s", {path_.toStdString()});
}

} // namespace tonaro
