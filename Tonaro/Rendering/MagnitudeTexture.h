#pragma once

#include "Tonaro/Rendering/MagnitudeTextureUploading.h"
#include "Tonaro/Spectrogram/SpectrogramStore.h"

#include <cstdint>

namespace tonaro {

// Keeps one GPU texture in step with one SpectrogramStore. The texture is recreated only when a store of
// another generation arrives; otherwise only the columns filled since the last update are sent, in one
// region. Columns arrive in increasing order, so each is sent once, after it is final.
struct MagnitudeTexture {
    bool hasTexture = false;
    int64_t generation = -1;     // generation of the mirrored store; −1 when none
    int64_t uploadedColumns = 0; // columns already in the texture
    int64_t columnCount = 0;     // the layout's column count (texture height)

    // Brings the texture up to date with `store` (null: no store, the texture is dropped).
    void update(const SpectrogramStore* store, MagnitudeTextureUploading& uploader);
    // uploadedColumns / columnCount; 0 without columns.
    float fillFraction() const;
};

} // namespace tonaro
