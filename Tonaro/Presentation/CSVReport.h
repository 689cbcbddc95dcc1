#pragma once

#include "Tonaro/Presentation/LibraryRow.h"

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

namespace tonaro {

// The semicolon-separated report of a batch run: UTF-8 without byte-order mark, one header line, one line per
// row, every line ended by a single line feed. The "ruta" column holds the path's exact bytes (which need not
// be UTF-8); a text cell that a spreadsheet would take for a formula (beginning with "=", "+", "-", "@", a
// tab or a carriage return) starts with an apostrophe.
class CSVReport {
  public:
    static constexpr const char* header =
        "ruta;carpeta;archivo;veredicto;categoria;sospechoso;codec;bitrate_kbps;muestreo_hz;corte_hz;huecos";

    // What a save did, with the notice the user reads.
    struct Outcome {
        enum class Status { written, refused, failed };
        Status status;
        QString notice;
        friend bool operator==(const Outcome&, const Outcome&) = default;
    };

    // The report's bytes for `rows`, in the given order.
    static QByteArray text(const std::vector<LibraryRow>& rows);

    // "<last component of the first root> - Tonaro.csv", "biblioteca - Tonaro.csv" without roots.
    static QString suggestedName(const std::vector<std::filesystem::path>& roots);

    // True when `destination` is one of the roots or lies anywhere under one, compared as spelled (made
    // absolute, "." and ".." resolved), with symbolic links resolved, and where a chain of symbolic links at
    // the destination leads, even a dangling one (a write through it would create the file there).
    static bool isInsideAnalysedFolder(const std::filesystem::path& destination,
                                       const std::vector<std::filesystem::path>& roots);

    // Why the report may not be saved at `destination`: inside an analysed root, or not a place for a regular
    // file (a folder, device, pipe or socket), or one of the roots itself; nothing when it may.
    static std::optional<QString> refusal(const std::filesystem::path& destination,
                                          const std::vector<std::filesystem::path>& roots);

    // Refuses what `refusal` refuses without touching anything; otherwise writes the report
    // atomically (an existing file is replaced only by a complete report and left intact on failure).
    static Outcome save(const std::filesystem::path& destination, const std::vector<LibraryRow>& rows,
                        const std::vector<std::filesystem::path>& roots);
};

} // namespace tonaro
