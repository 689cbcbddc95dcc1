#include "Tonaro/Presentation/OutputDestination.h"

#include <QFile>

#include <system_error>

namespace tonaro {

namespace fs = std::filesystem;

namespace {

QString nameOf(const fs::path& destination) {
    fs::path name = destination.filename();
    if (name.empty())
        name = destination.parent_path().filename();
    return QFile::decodeName(name.c_str());
}

// What stands at `type` when it is not a regular file, as "es una carpeta"; nothing for a regular file or an
// empty place.
std::optional<QString> notARegularFile(fs::file_type type) {
    switch (type) {
    case fs::file_type::regular:
    case fs::file_type::not_found:
    case fs::file_type::none:
        return std::nullopt;
    case fs::file_type::directory:
        return QStringLiteral("es una carpeta.");
    case fs::file_type::character:
    case fs::file_type::block:
        return QStringLiteral("es un dispositivo, no un archivo; no se escribe en él.");
    case fs::file_type::fifo:
        return QStringLiteral("es una tubería con nombre (FIFO), no un archivo; no se escribe en ella.");
    case fs::file_type::socket:
        return QStringLiteral("es un socket, no un archivo; no se escribe en él.");
    default:
        return QStringLiteral("no es un archivo normal; no se escribe en él.");
    }
}

} // namespace

std::optional<QString> OutputDestination::refusal(const fs::path& destination,
                                                  const std::vector<fs::path>& inputs,
                                                  const QString& requiredExtension) {
    const QString name = nameOf(destination);

    std::error_code error;
    const fs::file_status status = fs::status(destination, error);
    // An error here is a place that cannot be examined (a missing folder, no permission): the write itself
    // fails then and says why.
    if (!error) {
        if (auto what = notARegularFile(status.type()))
            return QStringLiteral("«%1» %2").arg(name, *what);
    }
    if (fs::exists(status)) {
        for (const fs::path& input : inputs) {
            std::error_code sameError;
            if (fs::equivalent(destination, input, sameError) && !sameError)
                return QStringLiteral("«%1» es el mismo archivo que se analiza; no se sobrescribe.")
                    .arg(name);
        }
    }
    if (!requiredExtension.isEmpty() &&
        QFile::decodeName(destination.extension().c_str()).compare(requiredExtension, Qt::CaseInsensitive) !=
            0)
        return QStringLiteral("El archivo de salida debe terminar en %1: «%2».").arg(requiredExtension, name);
    return std::nullopt;
}

} // namespace tonaro
