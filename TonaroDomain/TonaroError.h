#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>

namespace tonaro {

// The system's one error type. Thrown by every operation that can fail; `message()` is the Spanish text shown
// to the user. Cancellation is not a TonaroError (see AnalysisCancelled).
class TonaroError : public std::exception {
public:
    enum class Case { fileNotFound, unsupportedFormat, invalidStream, decodingFailed, analysisFailed, exportFailed,
                      noAudioStreams, unreadableFile };

    static TonaroError fileNotFound(std::filesystem::path path);
    static TonaroError unsupportedFormat(std::string text);
    // `index` is 0-based; the message shows it 1-based.
    static TonaroError invalidStream(int64_t index, int64_t available);
    static TonaroError decodingFailed(std::string text);
    // A decodingFailed for a file that a decoder recognised as its own format but whose header declares what
    // no audio can have (a sample rate of 4 294 967 295 Hz, more samples than its data can hold). It is a
    // verdict on the file rather than on the decoder: the registry asks no other decoder, since a more
    // lenient one would read the same nonsense.
    static TonaroError impossibleHeader(std::string text);
    static TonaroError analysisFailed(std::string text);
    static TonaroError exportFailed(std::string text);
    static TonaroError noAudioStreams();
    // Something exists at `path` but cannot be read as a file; `reason` says why, e.g. "no es un archivo
    // normal (tubería con nombre)" or "no se puede leer el archivo (permiso denegado)".
    static TonaroError unreadableFile(std::filesystem::path path, std::string reason);

    Case errorCase() const { return case_; }
    // The case's name as written in code ("invalidStream"), for machine-readable output.
    std::string caseName() const;
    const std::filesystem::path& path() const { return path_; }
    const std::string& text() const { return text_; }
    int64_t index() const { return index_; }
    int64_t available() const { return available_; }
    // Whether this is an impossibleHeader refusal.
    bool isImpossibleHeader() const { return impossibleHeader_; }

    const std::string& message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

    friend bool operator==(const TonaroError& a, const TonaroError& b) {
        return a.case_ == b.case_ && a.path_ == b.path_ && a.text_ == b.text_ && a.index_ == b.index_ &&
               a.available_ == b.available_ && a.impossibleHeader_ == b.impossibleHeader_;
    }

private:
    explicit TonaroError(Case errorCase) : case_(errorCase) {}
    void buildMessage();

    Case case_;
    std::filesystem::path path_;
    std::string text_;
    int64_t index_ = 0;
    int64_t available_ = 0;
    bool impossibleHeader_ = false;
    std::string message_;
};

// Raised (or reported at the end of a stream) when an analysis was cancelled by its consumer.
class AnalysisCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "Análisis cancelado."; }
};

} // namespace tonaro
