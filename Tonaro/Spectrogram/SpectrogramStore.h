#pragma once

#include "TonaroDomain/Spectrogram.h"

#include <cstdint>
#include <utility>

namespace tonaro {

// The spectrogram of one analysis run as it arrives, shared by the view model (which writes chunks into it)
// and its readers (renderer, probe, export). `generation` is a number no other store of the same view model
// has, overview or detail, so a mirror such as a GPU texture can tell a replaced store from one that only
// grew. Main thread only.
class SpectrogramStore {
  public:
    // The empty spectrogram of `layout`: every value −200, no column filled.
    SpectrogramStore(int64_t generation, const SpectrogramLayout& layout)
        : generation_(generation), spectrogram_(layout, Spectrogram::emptyValue) {}
    // A spectrogram made elsewhere, whole (a comparison's).
    SpectrogramStore(int64_t generation, Spectrogram spectrogram)
        : generation_(generation), spectrogram_(std::move(spectrogram)) {}

    int64_t generation() const { return generation_; }
    const Spectrogram& spectrogram() const { return spectrogram_; }
    // Copies the chunk in; a chunk outside the layout is ignored (see Spectrogram::apply).
    void apply(const SpectrogramChunk& chunk) { spectrogram_.apply(chunk); }

  private:
    int64_t generation_;
    Spectrogram spectrogram_;
};

} // namespace tonaro
