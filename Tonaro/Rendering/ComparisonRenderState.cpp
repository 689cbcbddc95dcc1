/*
 * Copies what one pane needs from the view model into a self-contained render state. The settings
 * come from the display, while the timeline supplies the pane's time span and its share of the
 * frequency axis.
 */
#include "Tonaro/Rendering/ComparisonRenderState.h"

#include "Tonaro/Comparison/ComparisonViewModel.h"

namespace tonaro {

SpectrogramRenderState comparisonRenderState(const ComparisonViewModel& viewModel, ComparisonPane pane) {
    SpectrogramRenderState state;
    state.store = viewModel.store(pane);
    state.revision = viewModel.revision();
    state.viewport = viewModel.viewportController().viewport();
    state.scale = viewModel.display().frequencyScale();
    const ComparisonTimeline& timeline = viewModel.timeline();
    state.timeSpan = timeline.timeSpan(pane);
    const bool difference = pane == ComparisonPane::difference;
    const double axisNyquist = timeline.axisNyquist(difference);
    // Share of the axis this pane's band fills: 22050 Hz on a 24000 Hz axis gives 0.91875. An axis
    // of zero falls back to 1.0 instead of dividing by it.
    state.bandFraction = axisNyquist > 0.0 ? timeline.nyquist(pane) / axisNyquist : 1.0;
    state.isDifference = difference;
    state.palette = viewModel.display().palette();
    state.decibelRange = difference ? DecibelRange::unclamped(ComparisonViewModel::differenceSpan,
                                                              -ComparisonViewModel::differenceSpan)
                                    : viewModel.display().decibelRange();
    return state;
}

} // namespace tonaro
