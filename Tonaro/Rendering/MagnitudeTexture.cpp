/*
 * Compares the store's generation and filled column count with what was last sent, and passes only
 * the missing part to the uploader. The counters advance along with the uploads, so calling
 * update() with nothing new sends nothing.
 */
#include "Tonaro/Rendering/MagnitudeTexture.h"

#include <algorithm>

namespace tonaro {

void MagnitudeTexture::update(const SpectrogramStore* store, MagnitudeTextureUploading& uploader) {
    if (!store) {
        if (hasTexture)
            uploader.drop();
        *this = MagnitudeTexture{};
        return;
    }
    const Spectrogram& spectrogram = store->spectrogram();
    const SpectrogramLayout& layout = spectrogram.layout;
    // Without a texture this branch is taken on every update, so a failed creation is tried again
    // next time.
    if (store->generation() != generation || !hasTexture) {
        generation = store->generation();
        uploadedColumns = 0;
        columnCount = layout.columnCount;
        // An empty layout has nothing to mirror; the GPU cannot hold a texture without texels.
        hasTexture = layout.columnCount > 0 && layout.binCount > 0 &&
                     uploader.create(layout.binCount, layout.columnCount);
        if (!hasTexture)
            return;
    }
    const int64_t filled = std::min(spectrogram.filledColumnCount, layout.columnCount);
    if (uploadedColumns >= filled)
        return;
    const auto binCount = static_cast<size_t>(layout.binCount);
    const std::span<const float> all(spectrogram.values);
    if (uploadedColumns == 0 && filled == layout.columnCount) {
        uploader.replaceAll(all);
    } else {
        // Columns lie one after another in `values`. With 1025 bins, 100 columns sent and 130
        // filled, this sends 30 rows: 30750 floats starting at index 102500.
        uploader.uploadRows(uploadedColumns, filled - uploadedColumns,
                            all.subspan(static_cast<size_t>(uploadedColumns) * binCount,
                                        static_cast<size_t>(filled - uploadedColumns) * binCount));
    }
    uploadedColumns = filled;
}

float MagnitudeTexture::fillFraction() const {
    if (columnCount < 1)
        return 0.0f;
    return static_cast<float>(uploadedColumns) / static_cast<float>(columnCount);
}

} // namespace tonaro
