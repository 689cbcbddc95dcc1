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

void appendQuoted(QByteArray& line, const QString& value) {
    line += '"';
    line += value.toUtf8().replace("\"", "\"\"");
    line += '"';
}

// Written bare unless the value holds a separator, a quote or a line break, which only quoting keeps in its
// cell.
void appendBare(QByteArray& line, const QString& value) {
    static const QString special = QStringLiteral(";\"\n\r");
    for (QChar character : value) {
        if (special.contains(character)) {
            appendQuoted(line, value);
            return;
        }
    }
    line += value.toUtf8();
}

qint64 truncated(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
        return 0;
    return static_cast<qint64>(value);
}

// The forms under which a location is compared: as spelled (absolute, "." and ".." resolved) and with every
// existing symbolic link resolved.
std::vector<fs::path> comparableForms(const fs::path& location) {
    std::error_code error;
    fs::path absolute = fs::absolute(location, error);
    if (error)
        absolute = location;
    std::vector<fs::path> forms{absolute.lexically_normal()};
    fs::path resolved = fs::weakly_canonical(absolute, error);
    if (!error)
        forms.push_back(resolved.lexically_normal());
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
        appendQuoted(line, displayPath(row.id));
        line += ';';
        appendQuoted(line, row.folder);
        line += ';';
        appendQuoted(line, row.fileName);
        line += ';';
        appendQuoted(line, row.verdictTitle);
        line += ';';
        QString category;
        if (row.category)
            category = QualityVerdictPresenter::title(*row.category);
        else if (row.errorMessage)
            category = QStringLiteral("error");
        appendQuoted(line, category);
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
