/*
 * Turns a scan into JSON lines and reads them back: a header with the share, the roots and the
 * file count, and a line per file. Reading goes from the nesting check to the parser, then to the
 * format, the kind and the members that kind needs. Small accessors check type and range and throw
 * `Damaged`, with a message in Spanish, so a line is converted in full or rejected. Paths travel
 * as text, joined by their exact bytes in hexadecimal when they are not valid UTF-8; the reader
 * prefers those bytes.
 */
#include "cli/ScanLine.h"

#include "cli/AnalysisJson.h"

#include <cmath>
#include <limits>

namespace tonaro::cli {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// `shardOf` reads this same shape back, so the two member names must change together.
json shardJson(const ShardSelection& shard) {
    return {{"index", shard.index}, {"count", shard.count}};
}

// The result points into `object` and lives no longer than it. A member holding null counts as
// present; callers that accept null test for it themselves.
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

// A number written with a fraction is refused even when it is whole: 3 passes, 3.0 throws.
int64_t integer(const json& object, const char* key) {
    const json& value = member(object, key);
    if (!value.is_number_integer())
        throw ScanLine::Damaged(std::string("«") + key + "» no es un número entero");
    return value.get<int64_t>();
}

// The key itself must be there: null reads as no value, while a missing member is damage.
std::optional<int64_t> optionalInteger(const json& object, const char* key) {
    const json& value = member(object, key);
    if (value.is_null())
        return std::nullopt;
    return integer(object, key);
}

// JSON has no NaN or infinity; the writer turns them into null, read back as NaN. A number outside
// [lowest, highest] is one the writer cannot have produced.
double number(const json& object, const char* key, double lowest, double highest) {
    const json& value = member(object, key);
    // Null is settled before the range check, since NaN fails every comparison and would be
    // rejected there.
    if (value.is_null())
        return std::numeric_limits<double>::quiet_NaN();
    if (!value.is_number())
        throw ScanLine::Damaged(std::string("«") + key + "» no es un número");
    const double read = value.get<double>();
    // Both bounds are allowed: for a ratio, 1.0 passes and 1.01 throws.
    if (!(read >= lowest && read <= highest))
        throw ScanLine::Damaged(std::string("«") + key + "» está fuera de lo posible: " + value.dump());
    return read;
}

// Sample rates (and frequencies below them) come from decoders that hold them as 32-bit integers.
double frequency(const json& object, const char* key) {
    return number(object, key, 0.0, static_cast<double>(std::numeric_limits<int32_t>::max()));
}

double ratio(const json& object, const char* key) {
    return number(object, key, 0.0, 1.0);
}

// Lets the JSON library decide: `dump()` in its default strict mode throws `type_error` on bytes
// that are not UTF-8.
bool isValidUtf8(const std::string& bytes) {
    try {
        (void)json(bytes).dump();
        return true;
    } catch (const json::type_error&) {
        return false;
    }
}

std::string hexadecimal(const std::string& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    // The bytes must be unsigned: where char is signed, 0xe9 would be negative and its shifted
    // value would index before `digits`. Here it gives "e9".
    for (unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0xf];
    }
    return text;
}

fs::path pathFromHexadecimal(const json& value, const std::string& key) {
    if (!value.is_string())
        throw ScanLine::Damaged("«" + key + "» no es un texto");
    const std::string& text = value.get_ref<const std::string&>();
    // Takes lowercase digits alone, the form `hexadecimal` writes; "E9" is damage.
    auto digit = [&](char character) {
        if (character >= '0' && character <= '9')
            return character - '0';
        if (character >= 'a' && character <= 'f')
            return character - 'a' + 10;
        throw ScanLine::Damaged("«" + key + "» no son bytes en hexadecimal");
    };
    // An even length also keeps `index + 1` inside the text in the loop below.
    if (text.size() % 2 != 0)
        throw ScanLine::Damaged("«" + key + "» no son bytes en hexadecimal");
    std::string bytes;
    // Two digits make one byte: "e9" gives 14 * 16 + 9 = 233.
    for (size_t index = 0; index < text.size(); index += 2)
        bytes += static_cast<char>(digit(text[index]) * 16 + digit(text[index + 1]));
    return bytes;
}

// A path can hold any byte but the null one.
fs::path checkedPath(fs::path path, const std::string& key) {
    if (path.native().find('\0') != std::string::npos)
        throw ScanLine::Damaged("«" + key + "» lleva un carácter nulo");
    return path;
}

// The path under `key`: its exact bytes when the line carries them, its text otherwise.
fs::path pathOf(const json& line, const std::string& key) {
    // A null companion counts as absent, and then the text must be present.
    auto bytes = line.find(key + "Bytes");
    if (bytes != line.end() && !bytes->is_null())
        return checkedPath(pathFromHexadecimal(*bytes, key + "Bytes"), key);
    return checkedPath(text(line, key.c_str()), key);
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
    // Index 1 of 1 passes, while 0 of 4 and 5 of 4 throw, so code using the selection can rely on
    // 1 ≤ index ≤ count.
    if (selection.count < 1 || selection.count > ShardSelection::largestCount || selection.index < 1 ||
        selection.index > selection.count)
        throw ScanLine::Damaged("«shard» no es una parte válida (K/N con 1 ≤ K ≤ N ≤ " +
                                std::to_string(ShardSelection::largestCount) + ")");
    return selection;
}

// Compares with `caseName` instead of keeping a second table of names, so an estimate added to
// `allLossyEstimates` is readable with no change here.
LossyEstimate estimateNamed(const std::string& name) {
    for (LossyEstimate estimate : allLossyEstimates)
        if (caseName(estimate) == name)
            return estimate;
    throw ScanLine::Damaged("clase de pérdida desconocida: " + name);
}

QualityReport::Confidence confidenceNamed(const std::string& name) {
    // The levels are listed by hand: a new one must be added here or its lines are rejected as
    // damaged.
    for (auto confidence :
         {QualityReport::Confidence::low, QualityReport::Confidence::medium, QualityReport::Confidence::high})
        if (caseName(confidence) == name)
            return confidence;
    throw ScanLine::Damaged("confianza desconocida: " + name);
}

// The case name decides which other members are required: "partiallyLossy" needs "source" and
// "fraction", "lossless" needs nothing more. A new verdict needs a branch here to be readable.
QualityReport::Verdict verdictOf(const json& verdict) {
    using Verdict = QualityReport::Verdict;
    const std::string name = text(verdict, "case");
    if (name == "fakeLossless")
        return Verdict::fakeLossless(estimateNamed(text(verdict, "source")));
    if (name == "partiallyLossy")
        return Verdict::partiallyLossy(estimateNamed(text(verdict, "source")), ratio(verdict, "fraction"));
    if (name == "upsampled")
        return Verdict::upsampled(frequency(verdict, "fromSampleRate"));
    if (name == "lossy")
        return Verdict::lossy(estimateNamed(text(verdict, "estimate")), boolean(verdict, "honest"));
    if (name == "lowSampleRate")
        return Verdict::lowSampleRate(frequency(verdict, "sampleRate"));
    if (name == "lossless")
        return Verdict::lossless();
    if (name == "inconclusive")
        return Verdict::inconclusive();
    throw ScanLine::Damaged("veredicto desconocido: " + name);
}

QualityReport qualityOf(const json& quality) {
    // The steepness may have either sign and has no natural limit, so its range is all finite
    // doubles. A null measurement still passes here, as NaN.
    QualityReport report(verdictOf(object(quality, "verdict")), confidenceNamed(text(quality, "confidence")),
                         frequency(quality, "cutoffFrequency"),
                         number(quality, "cutoffSteepness", -std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::max()),
                         optionalInteger(quality, "effectiveBitDepth"),
                         optionalInteger(quality, "declaredBitDepth"),
                         optionalInteger(quality, "declaredBitrate"), text(quality, "codecName"),
                         frequency(quality, "sampleRate"));
    report.spectralHoleRatio = ratio(quality, "spectralHoleRatio");
    // Lines written before the crossings were measured lack it.
    if (quality.contains("wallCrossingShare"))
        report.wallCrossingShare = ratio(quality, "wallCrossingShare");
    // So do lines written before the deciding measurement was named; theirs reads as the cutoff.
    if (quality.contains("finding")) {
        // A name that is present but unknown is damage; it does not fall back to the default that
        // a missing one gets.
        const auto finding = findingNamed(text(quality, "finding"));
        if (!finding)
            throw ScanLine::Damaged("evidencia desconocida: " + text(quality, "finding"));
        report.finding = *finding;
    }
    return report;
}

// The path comes from the caller, which has already chosen between text and exact bytes, so a name
// that is not UTF-8 survives unchanged.
AudioFileInfo infoOf(const json& info, const fs::path& file) {
    AudioFileInfo facts;
    facts.path = file;
    facts.codecName = text(info, "codecName");
    facts.bitrate = optionalInteger(info, "bitrate");
    facts.sampleRate = frequency(info, "sampleRate");
    facts.bitsPerSample = optionalInteger(info, "bitsPerSample");
    facts.channelCount = integer(info, "channelCount");
    facts.frameCount = integer(info, "frameCount");
    facts.streamIndex = integer(info, "streamIndex");
    facts.streamCount = integer(info, "streamCount");
    facts.isLossless = boolean(info, "isLossless");
    return facts;
}

// A line of "scan" nests three levels deep ("quality", "verdict", its members); a later writer may add a few.
// A line nested far deeper is damaged and is not parsed at all: building it would take memory many times its
// length.
void checkNesting(const std::string& line) {
    constexpr int deepestNesting = 16;
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char character : line) {
        // Brackets inside a string, as in a file named "a[1].flac", are not nesting. A quote after
        // a backslash does not close the string, but one after two backslashes does, because the
        // second clears `escaped`.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (character == '\\')
                escaped = true;
            else if (character == '"')
                inString = false;
        } else if (character == '"') {
            inString = true;
        } else if (character == '{' || character == '[') {
            // The sixteenth level is accepted and the seventeenth throws.
            if (++depth > deepestNesting)
                throw ScanLine::Damaged("anida más de " + std::to_string(deepestNesting) + " niveles");
        } else if (character == '}' || character == ']') {
            // Stray closing brackets can take the depth below zero; the parser, which runs next,
            // rejects such a line.
            --depth;
        }
    }
}

} // namespace

json ScanLine::headerJson(const Header& header) {
    // The two lists stay parallel, with null for a root whose text is already exact. With roots
    // "/a" and "/m" plus byte 0xff, the second list is null, "2f6dff"; it is written only if at
    // least one root needs it.
    json roots = json::array();
    json rootBytes = json::array();
    bool exact = true;
    for (const fs::path& root : header.roots) {
        roots.push_back(root.string());
        const bool valid = isValidUtf8(root.native());
        rootBytes.push_back(valid ? json(nullptr) : json(hexadecimal(root.native())));
        exact = exact && valid;
    }
    json line{{"format", format},
              {"kind", "scan"},
              {"shard", shardJson(header.shard)},
              {"hash", "fnv1a64-jump"},
              {"roots", std::move(roots)},
              {"files", header.fileCount ? json(*header.fileCount) : json(nullptr)}};
    if (!exact)
        line["rootsBytes"] = std::move(rootBytes);
    return line;
}

void ScanLine::setPath(json& line, const std::string& key, const fs::path& path) {
    line[key] = path.string();
    // Erasing matters when the line already holds bytes for an earlier path: `pathOf` prefers them
    // and would read the old path back.
    if (isValidUtf8(path.native()))
        line.erase(key + "Bytes");
    else
        line[key + "Bytes"] = hexadecimal(path.native());
}

json ScanLine::fileJson(const BatchAnalysisItem& item, const CollectedFile& found,
                        const ShardSelection& shard) {
    // The item's own members come first, so the path and line members set below replace any of the
    // same name.
    json line = batchItemJson(item);
    line["format"] = format;
    line["kind"] = "file";
    setPath(line, "file", item.path);
    setPath(line, "root", found.root);
    setPath(line, "relativePath", found.relativePath().generic_string());
    line["shard"] = shardJson(shard);
    return line;
}

// A plain search, so it works on a cut line too. It depends on the line being written without
// spaces around the colon. Quotes inside a JSON string are escaped, so a file name with this text
// does not match.
bool ScanLine::looksLikeHeader(const std::string& text) {
    return text.find("\"kind\":\"scan\"") != std::string::npos;
}

std::variant<ScanLine::Header, ScanLine::File> ScanLine::read(const std::string& line) {
    checkNesting(line);
    // With exceptions off, bad JSON gives a discarded value, which becomes `Damaged` like the
    // other problems.
    json parsed = json::parse(line, nullptr, false);
    if (parsed.is_discarded())
        throw Damaged("no es JSON completo (¿línea cortada?)");
    if (!parsed.is_object())
        throw Damaged("no es un objeto JSON");
    // The format is checked before the members whose meaning depends on it.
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
        auto bytes = parsed.find("rootsBytes");
        const bool exact = bytes != parsed.end() && !bytes->is_null();
        // Equal sizes let the loop below use one index for both lists.
        if (exact && (!bytes->is_array() || bytes->size() != roots.size()))
            throw Damaged("«rootsBytes» no acompaña a «roots»");
        for (size_t index = 0; index < roots.size(); ++index) {
            if (!roots[index].is_string())
                throw Damaged("«roots» lleva algo que no es un texto");
            header.roots.push_back(checkedPath(exact && !(*bytes)[index].is_null()
                                                   ? pathFromHexadecimal((*bytes)[index], "rootsBytes")
                                                   : fs::path(roots[index].get<std::string>()),
                                               "roots"));
        }
        return header;
    }
    if (kind != "file")
        throw Damaged("clase de línea desconocida: " + kind);
    const fs::path file = pathOf(parsed, "file");
    // The error given here is a placeholder to build the item with; both outcomes below replace
    // it, and an unknown outcome throws.
    File result{
        {file, pathOf(parsed, "root")}, shardOf(parsed), {file, TonaroError::noAudioStreams()}, {}, {}};
    const std::string outcome = text(parsed, "outcome");
    if (outcome == "analyzed") {
        // "quality" must be present even when null, which means the file was analysed without a
        // quality report.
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
    // Must come last: `quality` refers into `parsed`, and the move empties it.
    result.json = std::move(parsed);
    return result;
}

} // namespace tonaro::cli
