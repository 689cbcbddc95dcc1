/*
 * Turns stream facts and errors into JSON objects and JSON values into one-line text, which the
 * merged report also uses for its lines.
 */
#include "cli/JsonForms.h"

namespace tonaro::cli {

namespace {

// Both branches build a json value because the conditional needs one common type.
nlohmann::json optionalJson(const std::optional<int64_t>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

} // namespace

nlohmann::json infoJson(const AudioFileInfo& info) {
    return {{"codecName", info.codecName},       {"bitrate", optionalJson(info.bitrate)},
            {"sampleRate", info.sampleRate},     {"bitsPerSample", optionalJson(info.bitsPerSample)},
            {"channelCount", info.channelCount}, {"frameCount", info.frameCount},
            {"streamIndex", info.streamIndex},   {"streamCount", info.streamCount},
            {"isLossless", info.isLossless},     {"duration", info.duration()}};
}

nlohmann::json errorJson(const TonaroError& error) {
    return {{"case", error.caseName()}, {"message", error.message()}};
}

std::string jsonText(const nlohmann::json& value) {
    // Indent -1 keeps the text on one line, as JSON lines output needs.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace tonaro::cli
