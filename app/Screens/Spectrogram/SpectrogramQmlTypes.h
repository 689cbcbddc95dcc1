/*
 * Gives six C++ classes their QML names through empty gadgets that only carry the registration
 * macros; no object of these structs is needed. Five of the classes are uncreatable: QML can use
 * their properties and enums on objects handed to it, and trying to make one fails with the
 * Spanish reason given. A class that QML should know by type needs its own gadget here.
 */
#pragma once

#include "Tonaro/Comparison/ComparisonViewModel.h"
#include "Tonaro/Rendering/SpectrogramGLView.h"
#include "Tonaro/Spectrogram/SpectrogramViewModel.h"

#include <QtQml/qqmlregistration.h>

namespace tonaro {

// The spectrogram screen's C++ types, declared to QML here so that the libraries that define them need no QML.
struct SpectrogramViewModelForeign {
    Q_GADGET
    QML_FOREIGN(tonaro::SpectrogramViewModel)
    QML_NAMED_ELEMENT(SpectrogramViewModel)
    QML_UNCREATABLE("El modelo de vista lo crea la aplicación")
};

struct SpectrogramDisplaySettingsForeign {
    Q_GADGET
    QML_FOREIGN(tonaro::SpectrogramDisplaySettings)
    QML_NAMED_ELEMENT(SpectrogramDisplaySettings)
    QML_UNCREATABLE("Las opciones las crea el modelo de vista")
};

struct SpectrogramViewportControllerForeign {
    Q_GADGET
    QML_FOREIGN(tonaro::SpectrogramViewportController)
    QML_NAMED_ELEMENT(SpectrogramViewportController)
    QML_UNCREATABLE("La vista visible la crea el modelo de vista")
};

struct QualityVerdictCardModelForeign {
    Q_GADGET
    QML_FOREIGN(tonaro::QualityVerdictCardModel)
    QML_NAMED_ELEMENT(QualityVerdictCardModel)
    QML_UNCREATABLE("El veredicto lo crea el modelo de vista")
};

struct ComparisonViewModelForeign {
    Q_GADGET
    QML_FOREIGN(tonaro::ComparisonViewModel)
    QML_NAMED_ELEMENT(ComparisonViewModel)
    QML_UNCREATABLE("La comparación la crea la aplicación")
};

// The one type without an uncreatable reason, since QML itself places the view as an element in
// its scene.
struct SpectrogramGLViewForeign {
    Q_GADGET
    QML_FOREIGN(tonaro::SpectrogramGLView)
    QML_NAMED_ELEMENT(SpectrogramGLView)
};

} // namespace tonaro
