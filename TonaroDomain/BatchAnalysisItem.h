#pragma once

#include "TonaroDomain/AudioFileInfo.h"
#include "TonaroDomain/QualityReport.h"
#include "TonaroDomain/TonaroError.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>

namespace tonaro {

// The outcome of one file of a batch run; identity is the path.
struct BatchAnalysisItem {
    struct Analyzed {
        AudioFileInfo info;
        std::optional<QualityReport> quality;
        friend bool operator==(const Analyzed&, const Analyzed&) = default;
    };
    // analyzed(info, quality) or failed(error).
    using Outcome = std::variant<Analyzed, TonaroError>;

    std::filesystem::path path;
    Outcome outcome;

    const AudioFileInfo* info() const {
        auto analyzed = std::get_if<Analyzed>(&outcome);
        return analyzed ? &analyzed->info : nullptr;
    }
    std::optional<QualityReport> quality() const {
        auto analyzed = std::get_if<Analyzed>(&outcome);
        return analyzed ? analyzed->quality : std::nullopt;
    }
    const TonaroError* error() const { return std::get_if<TonaroError>(&outcome); }

    friend bool operator==(const BatchAnalysisItem&, const BatchAnalysisItem&) = default;
};

// Number of audio files found, sent once before any item.
struct BatchDiscovered {
    int64_t total = 0;
    friend bool operator==(const BatchDiscovered&, const BatchDiscovered&) = default;
};

// What a batch run streams: discovered once, then one item per file in completion order.
using BatchAnalysisEvent = std::variant<BatchDiscovered, BatchAnalysisItem>;

} // namespace tonaro
