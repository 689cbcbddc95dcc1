/*
 * Flattens one batch result into plain display values. The path, name and folder are set for every
 * item; the constructor then takes one of three ways: failure, quality verdict, or file
 * information without a verdict. Members that a way leaves alone keep their defaults from the
 * header, so a failed row has zero rates and no category.
 */
#include "Tonaro/Presentation/LibraryRow.h"

#include <QCoreApplication>

#include <cmath>

namespace tonaro {

namespace {

// Relative to the longest root whose path is a text prefix of the parent folder (the earlier root on a tie);
// the parent's full path when no root matches.
QString folderOf(const std::filesystem::path& file, const std::vector<std::filesystem::path>& roots) {
    const std::string parent = file.parent_path().native();
    const std::string* best = nullptr;
    for (const auto& root : roots) {
        const std::string& candidate = root.native();
        if (parent.starts_with(candidate) && (!best || candidate.size() > best->size()))
            best = &candidate;
    }
    if (!best)
        return displayPath(parent);
    std::string_view rest(parent);
    rest.remove_prefix(best->size());
    // Parent "/Music/A/B" under root "/Music" leaves "/A/B" here and "A/B" after trimming; a file
    // directly in the root leaves an empty text.
    while (!rest.empty() && rest.front() == '/')
        rest.remove_prefix(1);
    while (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1);
    return QString::fromUtf8(rest.data(), static_cast<qsizetype>(rest.size()));
}

} // namespace

QString displayPath(const std::filesystem::path& path) {
    return QString::fromUtf8(path.native());
}

LibraryRow::LibraryRow(const BatchAnalysisItem& item, const std::vector<std::filesystem::path>& roots)
    : id(item.path), fileName(displayPath(item.path.filename())), folder(folderOf(item.path, roots)) {
    // The early return matters: the code below dereferences the item's info unchecked, relying on
    // an item without an error to have one.
    if (const TonaroError* error = item.error()) {
        const QString message = QString::fromStdString(error->message());
        codec = QStringLiteral("—");
        verdictTitle = message;
        errorMessage = message;
        tone = QualityVerdictPresenter::Tone::Negative;
        return;
    }
    const AudioFileInfo& info = *item.info();
    codec = QString::fromStdString(info.codecName);
    // Integer kilobits: 128500 becomes 128.
    bitrateKbps = info.bitrate ? *info.bitrate / 1000 : 0;
    // Converting NaN or infinity to an integer is undefined behaviour, so such rates become 0.
    sampleRate = std::isfinite(info.sampleRate) ? static_cast<int64_t>(info.sampleRate) : 0;
    if (const auto quality = item.quality()) {
        const QualityVerdictPresenter presenter{*quality};
        cutoffHertz = quality->cutoffFrequency;
        holeRatio = quality->spectralHoleRatio;
        category = presenter.category();
        verdictTitle = presenter.headline();
        // Reads the category assigned just above, so that assignment has to come first.
        tone = QualityVerdictPresenter::tone(*category);
        isSuspicious = quality->isSuspicious();
    } else {
        // Not a failure: the tone stays neutral and no error message is set.
        verdictTitle = QCoreApplication::translate("LibraryRow", "Sin veredicto (silencio)");
    }
}

} // namespace tonaro
