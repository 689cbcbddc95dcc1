#include "Tonaro/Rendering/SpectrogramRenderState.h"

#include "Tonaro/Spectrogram/SpectrogramViewModel.h"

namespace tonaro {

SpectrogramRenderState SpectrogramRenderState::from(const SpectrogramViewModel& viewModel) {
    SpectrogramRenderState state;
    state.store = viewModel.store();
    state.revision = viewModel.revision();
    state.palette = viewModel.palette();
    state.decibelRange = viewModel.decibelRange();
    state.viewport = viewModel.viewport();
    state.scale = viewModel.frequencyScale();
    state.isAnalyzing = viewModel.phase().kind == SpectrogramViewModel::PhaseKind::analyzing;
    state.detailStore = viewModel.detailStore();
    state.detailRange = viewModel.detailRange();
    state.detailRevision = viewModel.detailRevision();
    return state;
}

} // namespace tonaro
