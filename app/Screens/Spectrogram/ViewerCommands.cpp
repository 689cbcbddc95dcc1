#include "app/Screens/Spectrogram/ViewerCommands.h"

namespace tonaro {

void ViewerCommands::stepPalette(bool forward) {
    if (!viewModel_ || !viewModel_->store())
        return;
    const SpectrogramPalette current = viewModel_->palette();
    viewModel_->setPalette(forward ? next(current) : previous(current));
}

} // namespace tonaro
