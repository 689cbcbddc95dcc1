#pragma once

#include "Tonaro/Comparison/ComparisonTimeline.h"
#include "Tonaro/Rendering/SpectrogramRenderState.h"

namespace tonaro {

class ComparisonViewModel;

// The snapshot of one picture of a comparison: A's or B's spectrogram (palette and levels of the display
// settings), or the difference (diverging palette, ±differenceSpan dB), each placed on the shared time axis
// and, when stacked, on the shared frequency axis.
SpectrogramRenderState comparisonRenderState(const ComparisonViewModel& viewModel, ComparisonPane pane);

} // namespace tonaro
