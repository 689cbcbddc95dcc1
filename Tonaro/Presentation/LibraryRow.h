#pragma once

#include "Tonaro/Presentation/QualityVerdictPresenter.h"
#include "TonaroDomain/BatchAnalysisItem.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace tonaro {

// One file of a batch run as the library table and the CSV report show it; identified by its file path.
struct LibraryRow {
    std::filesystem::path id;
    QString fileName;
    // The file's folder relative to the longest analysed root it lies under; empty directly in a root.
    QString folder;
    QString codec;           // "—" for a failed file
    int64_t bitrateKbps = 0; // truncated; 0 when absent or failed
    int64_t sampleRate = 0;  // Hz, truncated; 0 when failed
    double cutoffHertz = 0.0;
    double holeRatio = 0.0;
    std::optional<QualityVerdictPresenter::Category> category; // absent without report
    QString verdictTitle; // the headline, the failure message or "Sin veredicto (silencio)"
    QualityVerdictPresenter::Tone tone = QualityVerdictPresenter::Tone::Neutral;
    bool isSuspicious = false;
    std::optional<QString> errorMessage; // present for failed files only

    // Builds the row of one finished file; `roots` are the locations given to the run.
    LibraryRow(const BatchAnalysisItem& item, const std::vector<std::filesystem::path>& roots);
    LibraryRow() = default;

    // Key of the default sort: the category's position, 99 without category (failures and silent files last).
    int categoryOrder() const { return category ? QualityVerdictPresenter::order(*category) : 99; }

    friend bool operator==(const LibraryRow&, const LibraryRow&) = default;
};

// The display form of a path: UTF-8 decoded, undecodable bytes shown as U+FFFD.
QString displayPath(const std::filesystem::path& path);

} // namespace tonaro
