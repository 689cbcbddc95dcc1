/*
 * Registers the window's C++ types under one QML module, version 1.0.
 */
#include "app/QmlTypes.h"

#include "Tonaro/SpectrogramGLView.h"
#include "Tonaro/SpectrogramViewModel.h"
#include "app/ViewerCommands.h"

#include <QQmlEngine>

namespace tonaro {

void registerQmlTypes() {
    qmlRegisterType<SpectrogramGLView>("Tonaro", 1, 0, "SpectrogramGLView");
    // Registered as uncreatable, the type can still be named in QML for properties and enums,
    // while an attempt to instantiate it reports this message.
    qmlRegisterUncreatableType<SpectrogramViewModel>("Tonaro", 1, 0, "SpectrogramViewModel",
                                                     "El modelo de vista lo crea la aplicación");
    qmlRegisterUncreatableType<ViewerCommands>("Tonaro", 1, 0, "ViewerCommands",
                                               "Los comandos los crea la aplicación");
}

} // namespace tonaro
