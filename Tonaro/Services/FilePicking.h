#pragma once

#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tonaro {

// Every file choice of the application: open and save dialogs behind one interface, so view models never
// touch the platform's dialogs and tests can substitute them. Each operation shows one dialog and calls its
// completion on the main thread once the dialog closes: with the chosen location, or with nothing (an empty
// list) when the dialog was cancelled. A completion may run before the call returns. Cancelling is not an
// error.
class FilePicking {
  public:
    using LocationCompletion = std::function<void(std::optional<std::filesystem::path>)>;
    using LocationsCompletion = std::function<void(std::vector<std::filesystem::path>)>;

    virtual ~FilePicking() = default;

    // Open dialog "Abrir archivo de audio": one audio file; generic audio and movie types plus the given
    // lower-case extensions (without the dot).
    virtual void chooseAudioFile(const std::set<std::string>& allowedExtensions,
                                 LocationCompletion completion) = 0;
    // Save dialog "Guardar espectrograma" for a PNG image, starting with `suggestedName`.
    virtual void chooseSpectrogramDestination(const QString& suggestedName,
                                              LocationCompletion completion) = 0;
    // Save dialog "Guardar reporte" for comma-separated text, starting with `suggestedName`.
    virtual void chooseReportDestination(const QString& suggestedName, LocationCompletion completion) = 0;
    // Open dialog "Analizar carpeta o archivos": several files and folders; an empty list when cancelled.
    virtual void chooseFolders(LocationsCompletion completion) = 0;
};

} // namespace tonaro
