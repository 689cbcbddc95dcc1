#pragma once

#include <QString>

#include <optional>

namespace tonaro {

// What stands at `path` when it is there but is not a regular file once links are followed: "tubería con
// nombre", "carpeta", "dispositivo de caracteres", …; nothing for a regular file, for nothing at all, and
// when the path cannot be examined. Looks with stat and never opens it: opening a named pipe waits for a
// writer, and reading a device may never end.
std::optional<QString> nonRegularFileKind(const QString& path);

} // namespace tonaro
