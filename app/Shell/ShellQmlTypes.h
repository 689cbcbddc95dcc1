#pragma once

#include "Tonaro/Application/AppCommands.h"

#include <QtQml/qqml.h>

namespace tonaro {

// The menu commands, declared to QML here so that the library that defines them needs no QML.
struct AppCommandsForeign {
    Q_GADGET
    QML_FOREIGN(tonaro::AppCommands)
    QML_NAMED_ELEMENT(AppCommands)
    QML_UNCREATABLE("Los comandos los crea la aplicación")
};

} // namespace tonaro
