#pragma once

#include "TonaroDomain/AnalysisEvent.h"
#include "TonaroDomain/EventStream.h"
#include "TonaroDomain/SpectrogramSettings.h"

#include <filesystem>
#include <set>
#include <string>

namespace tonaro {

// Single-file analysis. The stream starts working at once; dropping it cancels the work.
class AudioAnalyzing {
public:
    virtual ~AudioAnalyzing() = default;
    // Lower-case extensions (without the dot) that some decoder accepts.
    virtual std::set<std::string> supportedFileExtensions() const = 0;
    virtual EventStream<AnalysisEvent> analyze(const std::filesystem::path& file,
                                               const SpectrogramSettings& settings) const = 0;
};

} // namespace tonaro
