/*
 * Builds each error through a named factory that picks the case, fills the fields that case uses
 * and then composes the Spanish text once, so message() and what() only hand back a stored string.
 * The order matters: buildMessage reads the path, text and stream numbers, so it runs after they
 * are set. Fields a case does not use keep their defaults, and equality compares them but not the
 * message.
 */
#include "TonaroDomain/TonaroError.h"

namespace tonaro {

TonaroError TonaroError::fileNotFound(std::filesystem::path path) {
    TonaroError error(Case::fileNotFound);
    error.path_ = std::move(path);
    error.buildMessage();
    return error;
}

TonaroError TonaroError::unsupportedFormat(std::string text) {
    TonaroError error(Case::unsupportedFormat);
    error.text_ = std::move(text);
    error.buildMessage();
    return error;
}

TonaroError TonaroError::invalidStream(int64_t index, int64_t available) {
    TonaroError error(Case::invalidStream);
    error.index_ = index;
    error.available_ = available;
    error.buildMessage();
    return error;
}

TonaroError TonaroError::decodingFailed(std::string text) {
    TonaroError error(Case::decodingFailed);
    error.text_ = std::move(text);
    error.buildMessage();
    return error;
}

TonaroError TonaroError::impossibleHeader(std::string text) {
    // The text is composed inside decodingFailed, before the flag is set, which works because the
    // message does not depend on the flag. errorCase() and caseName() still answer decodingFailed;
    // only isImpossibleHeader() and equality tell the two apart.
    TonaroError error = decodingFailed(std::move(text));
    error.impossibleHeader_ = true;
    return error;
}

TonaroError TonaroError::analysisFailed(std::string text) {
    TonaroError error(Case::analysisFailed);
    error.text_ = std::move(text);
    error.buildMessage();
    return error;
}

TonaroError TonaroError::exportFailed(std::string text) {
    TonaroError error(Case::exportFailed);
    error.text_ = std::move(text);
    error.buildMessage();
    return error;
}

TonaroError TonaroError::noAudioStreams() {
    TonaroError error(Case::noAudioStreams);
    error.buildMessage();
    return error;
}

TonaroError TonaroError::unreadableFile(std::filesystem::path path, std::string reason) {
    TonaroError error(Case::unreadableFile);
    error.path_ = std::move(path);
    error.text_ = std::move(reason);
    error.buildMessage();
    return error;
}

std::string TonaroError::caseName() const {
    switch (case_) {
    case Case::fileNotFound:
        return "fileNotFound";
    case Case::unsupportedFormat:
        return "unsupportedFormat";
    case Case::invalidStream:
        return "invalidStream";
    case Case::decodingFailed:
        return "decodingFailed";
    case Case::analysisFailed:
        return "analysisFailed";
    case Case::exportFailed:
        return "exportFailed";
    case Case::noAudioStreams:
        return "noAudioStreams";
    case Case::unreadableFile:
        return "unreadableFile";
    }
    // Reached only if case_ holds a value outside the enumerators. With no default label, a
    // compiler that warns about enum switches can point out a case added later.
    return "";
}

void TonaroError::buildMessage() {
    switch (case_) {
    case Case::fileNotFound:
        message_ = "No se encontró el archivo " + path_.filename().string() + ".";
        break;
    case Case::unsupportedFormat:
        // The full stop is added here, while decoding, analysis and export texts are appended
        // exactly as given.
        message_ = "Formato no soportado: " + text_ + ".";
        break;
    case Case::invalidStream:
        // Index 2 with 2 streams available reads "La pista 3 no existe (hay 2)."; the stored
        // index_ stays 2.
        message_ = "La pista " + std::to_string(index_ + 1) + " no existe (hay " + std::to_string(available_) + ").";
        break;
    case Case::decodingFailed:
        message_ = "No se pudo decodificar el audio: " + text_;
        break;
    case Case::analysisFailed:
        message_ = "Falló el análisis: " + text_;
        break;
    case Case::exportFailed:
        message_ = "No se pudo exportar la imagen: " + text_;
        break;
    case Case::noAudioStreams:
        message_ = "El archivo no contiene pistas de audio.";
        break;
    case Case::unreadableFile:
        // A folder given as "música/" has an empty file name; name the folder itself.
        message_ = (path_.filename().empty() ? path_.parent_path().filename() : path_.filename()).string() +
                   ": " + text_ + ".";
        break;
    }
}

} // namespace tonaro
