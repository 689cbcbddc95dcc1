#pragma once

#include "Tonaro/Spectrogram/FrequencyScale.h"
#include "Tonaro/Spectrogram/SpectrogramStore.h"
#include "TonaroDomain/DecibelRange.h"
#include "TonaroDomain/SpectrogramPalette.h"
#include "TonaroDomain/SpectrogramViewport.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace tonaro {

class SpectrogramViewModel;

// A snapshot of what the spectrogram view draws, rebuilt from the view model on every change. Stores are
// shared, not copied; the revision numbers make a snapshot differ when the same stores got new columns.
struct SpectrogramRenderState {
    std::shared_ptr<const SpectrogramStore> store;
    int64_t revision = 0;
    SpectrogramPalette palette = SpectrogramPalette::spectrum;
    DecibelRange decibelRange;
    SpectrogramViewport viewport;
    FrequencyScale scale = FrequencyScale::linear;
    bool isAnalyzing = false;
    std::shared_ptr<const SpectrogramStore> detailStore;
    // The detail's time span as fractions of the duration.
    std::optional<std::pair<double, double>> detailRange;
    int64_t detailRevision = 0;
    // Where the store's columns lie on the drawn time axis, as fractions of it (a compared file moved by its
    // offset); the viewport's time window is a window of that axis. Outside the span nothing was recorded.
    std::pair<double, double> timeSpan{0.0, 1.0};
    // The store's Nyquist frequency as a fraction of the drawn frequency axis's top (a compared file at a
    // lower rate); nothing is drawn above it.
    double bandFraction = 1.0;
    // Levels are differences (A − B): drawn with the diverging difference palette, `palette` unused.
    bool isDifference = false;

    // The snapshot of the view model's current state.
    static SpectrogramRenderState from(const SpectrogramViewModel& viewModel);

    // Stores compare by identity.
    friend bool operator==(const SpectrogramRenderState&, const SpectrogramRenderState&) = default;
};

} // namespace tonaro
