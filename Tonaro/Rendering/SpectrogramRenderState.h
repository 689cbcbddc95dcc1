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

    // The snapshot of the view model's current state.
    static SpectrogramRenderState from(const SpectrogramViewModel& viewModel);

    // Stores compare by identity.
    friend bool operator==(const SpectrogramRenderState&, const SpectrogramRenderState&) = default;
};

} // namespace tonaro
