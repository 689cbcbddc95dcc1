#include "cli/ScanLine.h"

#include "cli/AnalysisJson.h"

#include <cmath>
#include <limits>

namespace tonaro::cli {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

json shardJson(const ShardSelection& shard) {
    return {{"index", shard.index}, {"count", shard.count}};
}

const json& member(const json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end())
        throw ScanLine::Damaged(std::string("falta «") + key + "»");
    return *found;
}

std::string text(const json& object, const char* key) {
    const json& value = member(object, key);
    if (!value.is_string())
        throw ScanLine::Damaged(std::string("«") + key + "» no es un texto");
    return value.get<std::string>();
}

int64_t integer(const json& object, const char* key) {
    const json& value = member(object, key);
    if (!value.is_number_integer())
        throw ScanLine::Damaged(std::string("«") + key + "» no es un número entero");
    return value.get<int64_t>();
}

std::optional<int64_t> optionalInteger(const json& object, const char* key) {
    const json& value = member(object, key);
    if (value.is_null())
        return std::nullopt;
    return integer(object, key);
}

// JSON has no NaN or infinity; the writer turns them into null, read back as NaN.
double number(const json& object, const char* key) {
    const json& value = member(object, key);
    if (value.is_null())
        return std::numeric_limits<double>::quiet_NaN();
    if (!value.is_number())
        throw ScanLine::Damaged(std::string("«") + key + "» no es un número");
    return value.get<double>();
}

bool boolean(const json& object, const char* key) {
    const json& value = member(object, key);
    if (!value.is_boolean())
        throw ScanLine::Damaged(std::string("«") + key + "» no es verdadero ni falso");
    return value.get<bool>();
}

const json& object(const json& parent, const char* key) {
    const json& value = member(parent, key);
    if (!value.is_object())
        throw ScanLine::Damaged(std::string("«") + key + "» no es un objeto");
    return value;
}

ShardSelection shardOf(const json& line) {
    const json& shard = object(line, "shard");
    ShardSelection selection{integer(shard, "index"), integer(shard, "count")};
    if (selection.count < 1 || selection.index < 1 || selection.index > selection.count)
        throw ScanLine::Damaged("«shard» no es una parte válida");
    return selection;
}

LossyEstimate estimateNamed(const std::string& name) {
    for (LossyEstimate estimate : allLossyEstimates)
        if (caseName(estimate) == name)
            return estimate;
    throw ScanLine::Damaged("clase de pérdida desconocida: " + name);
}

QualityReport::Confidence confidenceNamed(const std::string& name) {
    for (auto confidence :
         {QualityReport::Confidence::low, QualityReport::Confidence::medium, QualityReport::Confidence::high})
        if (caseName(confidence) == name)
            return confidence;
    throw ScanLine::Damaged("confianza desconocida: " + name);
}

QualityReport::Verdict verdictOf(const json& verdict) {
    using Verdict = QualityReport::Verdict;
    const std::string name = text(verdict, "case");
    if (name == "fakeLossless")
        return Verdict::fakeLossless(estimateNamed(text(verdict, "source")));
    if (name == "partiallyLossy")
        return Verdict::partiallyLossy(estimateNamed(text(verdict, "source")), number(verdict, "fraction"));
    if (name == "upsampled")
        return Verdict::upsampled(number(verdict, "fromSampleRate"));
    if (name == "lossy")
        return Verdict::lossy(estimateNamed(text(verdict, "estimate")), boolean(verdict, "honest"));
    if (name == "lowSampleRate")
        return Verdict::lowSampleRate(number(verdict, "sampleRate"));
    if (name == "lossless")
        return Verdict::lossless();
    if (name == "inconclusive")
        return Verdict::inconclusive();
    throw ScanLine::Damaged("veredicto desconocido: " + name);
}

QualityReport qualityOf(const json& quality) {
    QualityReport report(verdictOf(object(quality, "verdict")), confidenceNamed(text(quality, "confidence")),
                         number(quality, "cutoffFrequency"), number(quality, "cutoffSteepness"),
                         optionalInteger(quality, "effectiveBitDepth"),
                         optionalInteger(quality, "declaredBitDepth"),
                         optionalInteger(quality, "declaredBitrate"), text(quality, "codecName"),
                         number(quality, "sampleRate"));
    report.spectralHoleRatio = number(quality, "spectralHoleRatio");
    return report;
}

AudioFileInfo infoOf(const json& info, const fs::path& file) {
    AudioFileInfo facts;
    facts.url = file;
    facts.codecName = text(info, "codecName");
    facts.bitrate = optionalInteger(info, "bitrate");
    facts.sampleRate = number(info, "sampleRate");
    facts.bitsPerSample = optionalInteger(info, "bitsPerSample");
    facts.channelCount = integer(info, "channelCount");
    facts.frameCount = integer(info, "frameCount");
    facts.streamIndex = integer(info, "streamIndex");
    facts.streamCount = integer(info, "streamCount");
    facts.isLossless = boolean(info, "isLossless");
    return facts;
}

} // namespace

json ScanLine::headerJson(const Header& header) {
    json roots = json::array();
    for (const fs::path& root : header.roots)
        roots.push_back(root.string());
    return {{"format", format},
            {"kind", "scan"},
            {"shard", shardJson(header.shard)},
            {"hash", "fnv1a64-jump"},
            {"roots", std::move(roots)},
            {"files", header.fileCount ? json(*header.fileCount) : json(nullptr)}};
}

json ScanLine::fileJson(const BatchAnalysisItem& item, const CollectedFile& found,
                        const ShardSelection& shard) {
    json line = batchItemJson(item);
    line["format"] = format;
    line["kind"] = "file";
    line["root"] = found.root.string();
    line["relativePath"] = found.relativePath().generic_string();
    line["shard"] = shardJson(shard);
    return line;
}

bool ScanLine::looksLikeHeader(const std::string& text) {
    return text.find("\"kind\":\"scan\"") != std::string::npos;
}

std::variant<ScanLine::Header, ScanLine::File> ScanLine::read(const std::string& line) {
    json parsed = json::parse(line, nullptr, false);
    if (parsed.is_discarded())
        throw Damaged("no es JSON completo (¿línea cortada?)");
    if (!parsed.is_object())
        throw Damaged("no es un objeto JSON");
    const int64_t version = integer(parsed, "format");
    if (version != format)
        throw Damaged("formato " + std::to_string(version) + " desconocido (esta versión lee el " +
                      std::to_string(format) + ")");
    const std::string kind = text(parsed, "kind");
    if (kind == "scan") {
        Header header{shardOf(parsed), {}, optionalInteger(parsed, "files")};
        const json& roots = member(parsed, "roots");
        if (!roots.is_array())
            throw Damaged("«roots» no es una lista");
        for (const json& root : roots) {
            if (!root.is_string())
                throw Damaged("«roots» lleva algo que no es un texto");
            header.roots.emplace_back(root.get<std::string>());
        }
        return header;
    }
    if (kind != "file")
        throw Damaged("clase de línea desconocida: " + kind);
    const fs::path file = text(parsed, "file");
    File result{{file, text(parsed, "root")}, shardOf(parsed), {file, TonaroError::noAudioStreams()}, {}, {}};
    const std::string outcome = text(parsed, "outcome");
    if (outcome == "analyzed") {
        const json& quality = member(parsed, "quality");
        BatchAnalysisItem::Analyzed analyzed{infoOf(object(parsed, "info"), file), std::nullopt};
        if (!quality.is_null())
            analyzed.quality = qualityOf(object(parsed, "quality"));
        result.item.outcome = std::move(analyzed);
    } else if (outcome == "failed") {
        const std::string message = text(object(parsed, "error"), "message");
        result.item.outcome = TonaroError::analysisFailed(message);
        result.errorMessage = message;
    } else {
        throw Damaged("resultado desconocido: " + outcome);
    }
    result.json = std::move(parsed);
    return result;
}

} // namespace tonaro::cli
