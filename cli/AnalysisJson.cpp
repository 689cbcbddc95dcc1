/*
 * Turns analysis results into what the command line prints or saves: JSON objects, Spanish text
 * lines and a NumPy array file. The JSON builders are plain conversions that nest: batchItemJson
 * calls qualityJson, which calls verdictJson for the payload that depends on the verdict.
 * presentationJson and verdictLines read the same QualityVerdictPresenter, so JSON and plain text
 * word a report alike. Absent optional values become null rather than missing keys, except in the
 * verdict, whose keys vary with its case. writeNpy works on disk instead and reports failure by
 * throwing.
 */
#include "cli/AnalysisJson.h"

#include "Tonaro/Presentation/OutputDestination.h"
#include "Tonaro/Presentation/QualityVerdictPresenter.h"
#include "Tonaro/Presentation/WriteFailureDescription.h"
#include "TonaroDomain/TonaroError.h"
#include "cli/JsonForms.h"

#include <QFile>
#include <QSaveFile>

#include <bit>
#include <string>

namespace tonaro::cli {

namespace {

// The test is on the optional, not on its content, so a present 0 is written as 0 and not as null.
template <class T> nlohmann::json optionalJson(const std::optional<T>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// Readers must look at "case" before any other key. An upsampled verdict from 32 kHz gives
// {"case": "upsampled", "fromSampleRate": 32000.0}, while a lossless one has the case name alone.
nlohmann::json verdictJson(const QualityReport::Verdict& verdict) {
    using Case = QualityReport::Verdict::Case;
    nlohmann::json json{{"case", verdict.caseName()}};
    // Payload accessors are called just under the case they belong to. There is no default branch,
    // so a compiler that warns about unhandled enumerators points here when a case is added.
    switch (verdict.verdictCase()) {
    case Case::fakeLossless:
        json["source"] = caseName(verdict.source());
        break;
    case Case::partiallyLossy:
        json["source"] = caseName(verdict.source());
        json["fraction"] = verdict.fraction();
        break;
    case Case::upsampled:
        json["fromSampleRate"] = verdict.fromSampleRate();
        break;
    case Case::lossy:
        json["estimate"] = caseName(verdict.estimate());
        json["honest"] = verdict.honest();
        break;
    case Case::lowSampleRate:
        json["sampleRate"] = verdict.sampleRate();
        break;
    case Case::lossless:
    case Case::inconclusive:
        break;
    }
    return json;
}

} // namespace

nlohmann::json layoutJson(const SpectrogramLayout& layout) {
    return {{"columnCount", layout.columnCount},
            {"binCount", layout.binCount},
            {"sampleRate", layout.sampleRate},
            {"duration", layout.duration}};
}

// The segments are not included either: runAnalyze writes them under their own key through
// segmentMapJson, because their times need the offset of the analysed range.
nlohmann::json evidenceJson(const CutoffDetector::Result& evidence) {
    return {{"frequency", evidence.frequency},
            {"kneeFrequency", evidence.kneeFrequency},
            {"steepness", evidence.steepness},
            {"levelAboveCutoff", evidence.levelAboveCutoff},
            {"shoulderDrop", evidence.shoulderDrop},
            {"isWall", evidence.isWall},
            {"spectralHoleRatio", evidence.spectralHoleRatio},
            {"wallCrossingShare", evidence.wallCrossingShare},
            {"lossySegmentFraction", evidence.lossySegmentFraction},
            {"lossySegmentCutoff", optionalJson(evidence.lossySegmentCutoff)}};
}

// With an offset of 30, a stretch from 0 to 5 s of the analysed audio is written as 30 to 35.
nlohmann::json segmentMapJson(const std::vector<SegmentEvidence>& segments, double offset) {
    // An explicit array makes an empty segment list print as []; a default-constructed json would
    // print as null.
    nlohmann::json map = nlohmann::json::array();
    for (const SegmentEvidence& segment : segments)
        map.push_back({{"start", segment.startTime + offset},
                       {"end", segment.endTime + offset},
                       {"analysed", segment.isAnalysed},
                       {"wall", segment.hasWall()},
                       {"wallFrequency", optionalJson(segment.wallFrequency)}});
    return map;
}

nlohmann::json qualityJson(const QualityReport& report) {
    return {{"verdict", verdictJson(report.verdict)},
            {"confidence", caseName(report.confidence)},
            {"cutoffFrequency", report.cutoffFrequency},
            {"cutoffSteepness", report.cutoffSteepness},
            {"effectiveBitDepth", optionalJson(report.effectiveBitDepth)},
            {"declaredBitDepth", optionalJson(report.declaredBitDepth)},
            {"declaredBitrate", optionalJson(report.declaredBitrate)},
            {"codecName", report.codecName},
            {"sampleRate", report.sampleRate},
            {"spectralHoleRatio", report.spectralHoleRatio},
            {"wallCrossingShare", report.wallCrossingShare},
            {"finding", caseName(report.finding)},
            {"isSuspicious", report.isSuspicious()},
            {"hasPaddedBits", report.hasPaddedBits()}};
}

// The outcome depends on the error alone: an item without an error and without a quality report is
// still "analyzed", with "quality" null.
nlohmann::json batchItemJson(const BatchAnalysisItem& item) {
    const auto quality = item.quality();
    return {{"file", item.path.string()},
            {"outcome", item.error() ? "failed" : "analyzed"},
            {"info", item.info() ? infoJson(*item.info()) : nlohmann::json(nullptr)},
            {"quality", quality ? qualityJson(*quality) : nlohmann::json(nullptr)},
            {"error", item.error() ? errorJson(*item.error()) : nlohmann::json(nullptr)}};
}

nlohmann::json presentationJson(const QualityReport& report) {
    using Presenter = QualityVerdictPresenter;
    const Presenter presenter{report};
    const Presenter::Category category = presenter.category();
    const auto bitDepth = presenter.bitDepthLabel();
    // toStdString yields UTF-8, the encoding nlohmann::json expects in its strings. Title and tone
    // follow from the category alone, the other texts from the whole report.
    return {{"category", Presenter::rawValue(category).toStdString()},
            {"title", Presenter::title(category).toStdString()},
            {"tone", Presenter::rawValue(Presenter::tone(category)).toStdString()},
            {"headline", presenter.headline().toStdString()},
            {"explanation", presenter.explanation().toStdString()},
            {"evidence", presenter.evidence().toStdString()},
            {"confidenceLabel", presenter.confidenceLabel().toStdString()},
            {"steepnessLabel", presenter.steepnessLabel().toStdString()},
            {"bitDepthLabel", bitDepth ? nlohmann::json(bitDepth->toStdString()) : nlohmann::json(nullptr)}};
}

QString verdictLines(const std::optional<QualityReport>& quality) {
    if (!quality)
        return "Veredicto: Sin veredicto (audio en silencio o demasiado corto)\n";
    const QualityVerdictPresenter presenter{*quality};
    // The details form the last line; the bit depth joins it just when the presenter has a label,
    // so no empty field is shown.
    QString details = presenter.confidenceLabel() + " · Pendiente del corte: " + presenter.steepnessLabel();
    if (const auto bitDepth = presenter.bitDepthLabel())
        details += " · Profundidad: " + *bitDepth;
    return "Veredicto: " + QualityVerdictPresenter::title(presenter.category()) + " · " +
           presenter.headline() + "\nExplicación: " + presenter.explanation() + "\nEvidencia: " +
           presenter.evidence() + "\n" + details + "\n";
}

// The shape comes from the layout and the byte count from the values, so the values must hold
// columnCount × binCount floats, the bins of one column side by side. Otherwise the header would
// not describe the data.
void writeNpy(const Spectrogram& spectrogram, const std::filesystem::path& path,
              const std::filesystem::path& input) {
    static_assert(std::endian::native == std::endian::little, "the .npy data is written as stored in memory");
    // Checked before the file is opened, so a refused path is left untouched.
    if (auto reason = OutputDestination::refusal(path, {input}))
        throw TonaroError::exportFailed(reason->toStdString());
    const SpectrogramLayout& layout = spectrogram.layout;
    std::string header = "{'descr': '<f4', 'fortran_order': False, 'shape': (" +
                         std::to_string(layout.columnCount) + ", " + std::to_string(layout.binCount) + "), }";
    // Magic (6) + version (2) + length (2) + header, padded with spaces and ending in a newline, to a
    // multiple of 64 bytes so the data is aligned.
    const size_t unpadded = 10 + header.size() + 1;
    // For 4096 × 1025 the dictionary has 65 characters, so unpadded is 76; 52 spaces and the
    // newline make the header 118 and the file prefix 128 bytes. The outer % 64 turns a padding of
    // 64 into 0 when the length already fits.
    header.append((64 - unpadded % 64) % 64, ' ');
    header.push_back('\n');

    // The length counts the padding and the newline, and is stored low byte first: 118 becomes
    // 0x76, 0x00. Even with the longest possible dimensions the header stays far below the 65535
    // that two bytes can hold.
    const uint16_t headerLength = static_cast<uint16_t>(header.size());
    const char lengthBytes[2] = {static_cast<char>(headerLength & 0xff),
                                 static_cast<char>(headerLength >> 8)};
    const auto dataSize = static_cast<qint64>(spectrogram.values.size() * sizeof(float));
    QSaveFile file(QFile::decodeName(path.c_str()));
    // The chain stops at the first short write, and commit comes last, so an existing file at the
    // path is replaced only once everything is written. The 8 is explicit because the magic string
    // ends in a zero byte, where a length search would stop early.
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write("\x93NUMPY\x01\x00", 8) == 8 &&
        file.write(lengthBytes, 2) == 2 &&
        file.write(header.data(), static_cast<qint64>(header.size())) == static_cast<qint64>(header.size()) &&
        file.write(reinterpret_cast<const char*>(spectrogram.values.data()), dataSize) == dataSize &&
        file.commit();
    if (!written) {
        // Drops the temporary file, so a partial matrix never takes the place of the target.
        file.cancelWriting();
        throw TonaroError::exportFailed("No se pudo escribir el espectrograma: " +
                                        writeFailureDescription(path).toStdString());
    }
}

} // namespace tonaro::cli
