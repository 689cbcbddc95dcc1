/*
 * Copies the view model's display settings, viewport, stores and revision numbers into one value,
 * which the view compares with its last snapshot to decide whether to redraw.
 */
#include "Tonaro/Rendering/SpectrogramRenderState.h"

#include "Tonaro/Spectrogram/SpectrogramViewModel.h"

namespace tonaro {

SpectrogramRenderState SpectrogramRenderState::from(const SpectrogramViewModel& viewModel) {
    // timeSpan, bandFraction and isDifference keep their defaults, so the store fills both drawn
    // axes.
    SpectrogramRenderState state;
    state.store = viewModel.store();
    state.revision = viewModel.revision();
    state.palette = viewModel.display().palette();
    state.decibelRange = viewModel.display().decibelRange();
    state.viewport = viewModel.viewportController().viewport();
    state.scale = viewModel.display().frequencyScale();
    state.isAnalyzing = viewModel.phase().kind == SpectrogramViewModel::PhaseKind::analyzing;
    state.detailStore = viewModel.viewportController().detailStore();
    state.detailRange = viewModel.viewportController().detailRange();
    state.detailRevision = viewModel.viewportController().detailRevision();
    return state;
}

} // namespace tonaro
