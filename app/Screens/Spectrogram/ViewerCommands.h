#pragma once

#include "Tonaro/Spectrogram/SpectrogramViewModel.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace tonaro {

// The few keyboard commands of the spectrogram screen that QML cannot call on the view model directly.
class ViewerCommands : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Los comandos los crea la aplicación")

  public:
    explicit ViewerCommands(SpectrogramViewModel* viewModel, QObject* parent = nullptr)
        : QObject(parent), viewModel_(viewModel) {}

    // The palette after (or before) the current one, wrapping; only with a spectrogram on screen.
    Q_INVOKABLE void stepPalette(bool forward);

  private:
    QPointer<SpectrogramViewModel> viewModel_;
};

} // namespace tonaro
