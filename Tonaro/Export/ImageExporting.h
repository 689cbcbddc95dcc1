#pragma once

#include "Tonaro/Export/SpectrogramExportRequest.h"

#include <filesystem>

namespace tonaro {

// Writes a picture of an analysed file. Main thread only.
class ImageExporting {
  public:
    virtual ~ImageExporting() = default;
    // Writes the picture to `destination`; throws TonaroError (exportFailed) and then leaves no partial file.
    virtual void exportImage(const SpectrogramExportRequest& request,
                             const std::filesystem::path& destination) = 0;
};

} // namespace tonaro
