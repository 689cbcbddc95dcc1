/*
 * Finds the likely cause of a failed write by probing the file system at the time of the call, and
 * returns the first one that fits.
 */
#include "Tonaro/Presentation/WriteFailureDescription.h"

#include <QFileInfo>

namespace tonaro {

QString writeFailureDescription(const std::filesystem::path& destination) {
    const QFileInfo file(QString::fromStdString(destination.string()));
    const QFileInfo folder(file.absolutePath());
    if (!folder.exists())
        return QStringLiteral("La carpeta «%1» no existe.").arg(folder.fileName());
    if (file.isDir())
        return QStringLiteral("«%1» es una carpeta.").arg(file.fileName());
    // An existing file must itself be writable; for a new one only the folder's permission counts.
    if (!folder.isWritable() || (file.exists() && !file.isWritable()))
        return QStringLiteral("No tienes permiso para guardar el archivo «%1» en la carpeta «%2».")
            .arg(file.fileName(), folder.fileName());
    return QStringLiteral("No se pudo guardar el archivo «%1».").arg(file.fileName());
}

} // namespace tonaro
