#pragma once

#include "Tonaro/Export/ImageExporting.h"
#include "TonaroDomain/TonaroError.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace tonaro::testing {

// Writes nothing: records each request and destination, then throws `failure` when the test set one.
class FakeExporter : public ImageExporting {
  public:
    void exportImage(const SpectrogramExportRequest& request, const std::filesystem::path& to) override {
        requests.push_back(request);
        destinations.push_back(to);
        if (failure)
            throw *failure;
    }

    std::vector<SpectrogramExportRequest> requests;
    std::vector<std::filesystem::path> destinations;
    std::optional<TonaroError> failure;
};

} // namespace tonaro::testing
