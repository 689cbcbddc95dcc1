#pragma once

#include "Tonaro/Listening/PlaybackController.h"

#include <QtQml/qqml.h>

namespace tonaro {

// The listening controls' state, declared to QML here so that the library that defines it needs no QML.
struct PlaybackControllerForeign {
    Q_GADGET
    QML_FOREIGN(tonaro::PlaybackController)
    QML_NAMED_ELEMENT(PlaybackController)
    QML_UNCREATABLE("La reproducción la crea la aplicación")
};

} // namespace tonaro
