#include "Tonaro/Presentation/CSVReport.h"

#include "Tonaro/Presentation/OutputDestination.h"
#include "Tonaro/Presentation/ValueFormatting.h"
#include "Tonaro/Presentation/WriteFailureDescription.h"

#include <QCoreApplication>
#include <QSaveFile>

#include <cmath>
#include <system_error>

namespace tonaro {

namespace {

namespace fs = std::filesystem;

void appendQuoted(QByteArray& line, QByteArray bytes) {
    line += '"';
    line += bytes.replace("\"", "\"\"");
    line += '"';
}

// A spreadsheet reads a cell that begins with "=", "+", "-" or "@" (or a tab or carriage return before one)
// as a formula, which a file named "=HYPERLINK(…).wav" would turn into a link or a command; a leading
// apostrophe makes such a text cell plain text. Numeric cells are written by the report itself and keep
// their sign.
QString asText(const QString& value) {
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (!value.isEmpty() && formulaStarts.contains(value.front()))
        return u'\'' + value;
    return value;
}

void appendText(QByteArray& line, const QString& value) {
    appendQuoted(line, asText(value).toUtf8());
}

// Written bare unless the value holds a separator, a quote or a line break, which only quoting keeps in its
// cell.
void appendBare(QByteArray& line, const QString& value) {
    static const QString special = QStringLiteral(";\"\n\r");
    const QString cell = asText(value);
    for (QChar character : cell) {
        if (special.contains(character)) {
            appendQuoted(line, cell.toUtf8());
            return;
        }
    }
    line += cell.toUtf8();
}

qint64 truncated(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
        return 0;
    return static_cast<qint64>(value);
}

// The place a write to `location` ends up: its folder with links resolved, and when the last component is a
// symbolic link, wherever the chain of links leads, even to a file that does not exist yet (which is where a
// write through a dangling link creates it). Nothing for a chain that loops or cannot be read.
std::optional<fs::path> finalTarget(const fs::path& absolute) {
    // The report is written through QSaveFile, which follows up to 127 links to the final file (and replaces
    // the link itself beyond that); following further sees every file it can reach.
    constexpr int linkLimit = 256;
    fs::path current = absolute;
    std::error_code error;
    for (int followed = 0; followed <= linkLimit; ++followed) {
        const fs::file_status status = fs::symlink_status(current, error);
        if (error && error != std::errc::no_such_file_or_directory)
            return std::nullopt;
        if (!fs::is_symlink(status)) {
            fs::path resolved = fs::weakly_canonical(current, error);
            return error ? std::nullopt : std::optional(resolved.lexically_normal());
        }
        const fs::path target = fs::read_symlink(current, error);
        if (error)
            return std::nullopt;
        if (target.is_absolute()) {
            current = target;
        } else {
            // Relative to the link's folder as the system finds it (its own links resolved).
            const fs::path folder = fs::weakly_canonical(current.parent_path(), error);
            if (error)
                return std::nullopt;
            current = folder / target;
        }
    }
    return std::nullopt;
}

// The forms under which a location is compared: as spelled (absolute, "." and ".." resolved), with every
// existing symbolic link resolved, and where a chain of links (dangling ones included) leads.
std::vector<fs::path> comparableForms(const fs::path& location) {
    std::error_code error;
    fs::path absolute = fs::absolute(location, error);
    if (error)
        absolute = location;
    std::vector<fs::path> forms{absolute.lexically_normal()};
    fs::path resolved = fs::weakly_canonical(absolute, error);
    if (!error)
        forms.push_back(resolved.lexically_normal());
    if (auto target = finalTarget(absolute))
        forms.push_back(*target);
    return forms;
}

// Component-wise: "/Music/A/x.csv" and "/Music/A" itself lie within "/Music/A"; "/Music/AB.csv" does not.
bool liesWithin(const fs::path& candidate, const fs::path& root) {
    auto candidatePart = candidate.begin();
    for (const auto& rootPart : root) {
        if (rootPart.empty())
            continue; // the empty last element of a path with a trailing separator
        if (candidatePart == candidate.end() || *candidatePart != rootPart)
            return false;
        ++candidatePart;
    }
    return true;
}

} // namespace

QByteArray CSVReport::text(const std::vector<LibraryRow>& rows) {
    QByteArray report(header);
    report += '\n';
    for (const LibraryRow& row : rows) {
        QByteArray line;
        // The path as the file system spells it, byte for byte, so that scripts find the file even when
        // its name is not valid UTF-8; the columns meant for reading show U+FFFD for such bytes.
        appendQuoted(line, QByteArray::fromStdString(row.id.native()));
        line += ';';
        appendText(line, row.folder);
        line += ';';
        appendText(line, row.fileName);
        line += ';';
        appendText(line, row.verdictTitle);
        line += ';';
        QString category;
        if (row.category)
            category = QualityVerdictPresenter::title(*row.category);
        else if (row.errorMessage)
            category = QStringLiteral("error");
        appendText(line, category);
        line += ';';
        line += row.isSuspicious ? "si" : "no";
        line += ';';
        appendBare(line, row.codec);
        line += ';';
        line += QByteArray::number(static_cast<qint64>(row.bitrateKbps));
        line += ';';
        line += QByteArray::number(static_cast<qint64>(row.sampleRate));
        line += ';';
        line += QByteArray::number(truncated(row.cutoffHertz));
        line += ';';
        line += ValueFormatting::fixedPoint(row.holeRatio, 3).toLatin1();
        line += '\n';
        report += line;
    }
    return report;
}

QString CSVReport::suggestedName(const std::vector<fs::path>& roots) {
    QString base = QStringLiteral("biblioteca");
    if (!roots.empty()) {
        // A root spelled with a trailing separator still names its folder.
        fs::path first = roots.front();
        while (first.has_relative_path() && first.filename().empty())
            first = first.parent_path();
        if (!first.filename().empty())
            base = displayPath(first.filename());
    }
    return base + QStringLiteral(" - Tonaro.csv");
}

bool CSVReport::isInsideAnalysedFolder(const fs::path& destination, const std::vector<fs::path>& roots) {
    const auto destinationForms = comparableForms(destination);
    for (const auto& root : roots) {
        for (const auto& rootForm : comparableForms(root)) {
            for (const auto& destinationForm : destinationForms) {
                if (liesWithin(destinationForm, rootForm))
                    return true;
            }
        }
    }
    return false;
}

std::optional<QString> CSVReport::refusal(const fs::path& destination, const std::vector<fs::path>& roots) {
    if (isInsideAnalysedFolder(destination, roots))
        return QCoreApplication::translate(
            "CSVReport", "Por seguridad, el reporte no se guarda dentro de la carpeta analizada.");
    return OutputDestination::refusal(destination, roots);
}

CSVReport::Outcome CSVReport::save(const fs::path& destination, const std::vector<LibraryRow>& rows,
                                   const std::vector<fs::path>& roots) {
    if (auto reason = refusal(destination, roots))
        return {Outcome::Status::refused, *reason};

    std::error_code error;
    fs::path target = fs::absolute(destination, error);
    if (error)
        target = destination;
    target = target.lexically_normal();

    QSaveFile file(QString::fromUtf8(target.native()));
    const QByteArray bytes = text(rows);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        file.cancelWriting();
        return {Outcome::Status::failed, writeFailureDescription(target)};
    }
    return {Outcome::Status::written, QCoreApplication::translate("CSVReport", "Reporte guardado en %1")
                                          .arg(displayPath(target.filename()))};
}

} // namespace tonaro
