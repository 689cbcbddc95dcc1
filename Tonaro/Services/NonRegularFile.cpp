/*
 * Names the kind of special file at a path from its stat mode, or gives nothing when the path is a
 * regular file or stat fails.
 */
#include "Tonaro/Services/NonRegularFile.h"

#include <QFile>

#include <sys/stat.h>

namespace tonaro {

std::optional<QString> nonRegularFileKind(const QString& path) {
    struct stat status {};
    // A dangling link fails in stat and so counts as nothing there.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0 ||
        S_ISREG(status.st_mode))
        return std::nullopt;
    if (S_ISFIFO(status.st_mode))
        return QStringLiteral("tubería con nombre");
    if (S_ISDIR(status.st_mode))
        return QStringLiteral("carpeta");
    if (S_ISCHR(status.st_mode))
        return QStringLiteral("dispositivo de caracteres");
    if (S_ISBLK(status.st_mode))
        return QStringLiteral("dispositivo de bloques");
    if (S_ISSOCK(status.st_mode))
        return QStringLiteral("socket");
    return QStringLiteral("archivo especial");
}

} // namespace tonaro
