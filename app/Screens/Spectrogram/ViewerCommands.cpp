/*
 * Moves the display to the neighbouring palette, and does nothing once the view model is gone or
 * while it has no store.
 */
#include "app/Screens/Spectrogram/ViewerCommands.h"

namespace tonaro {

void ViewerCommands::stepPalette(bool forward) {
    if (!viewModel_ || !viewModel_->store())
        return;
    SpectrogramDisplaySettings& display = viewModel_->display();
    display.setPalette(forward ? next(display.palette()) : previous(display.palette()));
}

} // namespace tonaro
