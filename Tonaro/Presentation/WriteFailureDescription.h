#pragma once

#include <QString>

#include <filesystem>

namespace tonaro {

// A Spanish description of why `destination` could not be written (missing folder, a folder in the way, no
// permission), for notices; Qt's own error strings are English.
QString writeFailureDescription(const std::filesystem::path& destination);

} // namespace tonaro
