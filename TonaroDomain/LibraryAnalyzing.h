#pragma once

#include "TonaroDomain/BatchAnalysisItem.h"
#include "TonaroDomain/EventStream.h"

#include <filesystem>
#include <vector>

namespace tonaro {

// Batch analysis of files and folders. The stream starts working at once; dropping it cancels the work.
class LibraryAnalyzing {
public:
    virtual ~LibraryAnalyzing() = default;
    virtual EventStream<BatchAnalysisEvent> analyzeLibrary(const std::vector<std::filesystem::path>& locations) const = 0;
};

} // namespace tonaro
