#pragma once

#include <cstdint>
#include <span>

namespace tonaro {

// The GPU side of a magnitude texture: a single-channel 32-bit float texture, `width` texels (bins) wide and
// `height` texel rows (columns) high; row y holds the dB values of spectrogram column y, bin 0 first.
// MagnitudeTexture decides what to send; an implementation only does it.
class MagnitudeTextureUploading {
  public:
    virtual ~MagnitudeTextureUploading() = default;
    // Provides a texture of that size, releasing any previous one of another size; one of the same size may be
    // kept with its old texels, which are never shown, as only rows written since are read. False when the
    // device could not provide it.
    virtual bool create(int64_t width, int64_t height) = 0;
    // Writes every texel at once: `values` holds width × height floats, row after row.
    virtual void replaceAll(std::span<const float> values) = 0;
    // Writes rows firstRow … firstRow + rowCount − 1 in one region; `values` holds width × rowCount floats.
    virtual void uploadRows(int64_t firstRow, int64_t rowCount, std::span<const float> values) = 0;
    // Releases the texture.
    virtual void drop() = 0;
};

} // namespace tonaro
