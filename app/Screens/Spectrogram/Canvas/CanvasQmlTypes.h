#pragma once

#include "Tonaro/Rendering/SpectrogramGLView.h"
#include "Tonaro/Spectrogram/SpectrogramViewModel.h"

#include <QtQml/qqml.h>

namespace tonaro {

// The canvas's C++ types, declared to QML here so that the libraries that define them need no QML.
struct CanvasViewModelForeign {
    Q_GADGET
    QML_FOREIGN(tonaro::SpectrogramViewModel)
    QML_NAMED_ELEMENT(SpectrogramViewModel)
    QML_UNCREATABLE("El modelo de vista lo crea la aplicación")
};

struct CanvasGLViewForeign {
    Q_GADGET
    QML_FOREIGN(tonaro::SpectrogramGLView)
    QML_NAMED_ELEMENT(SpectrogramGLView)
};

} // namespace tonaro
